#pragma once
#include <gmime/gmime.h>

#include <memory>

namespace zv {

// GMime is set up once per process, before the first use.
void EnsureGMime();

struct GObjectUnref {
    void operator()(void* object) const {
        if (object != nullptr) g_object_unref(object);
    }
};

// Owns one reference of a GMime object.
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace zv

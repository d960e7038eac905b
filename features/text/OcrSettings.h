#pragma once
#include "platform/LoaderOptions.h"
#include <string>

// How images are read for the text features. Everything here but the data folder is part of
// the cache key.
struct COcrSettings {
    std::string m_strLanguage = "eng";
    std::string m_strDataPath;  // the engine's language data folder; empty: its default
    int m_nMaxSide = 800;       // longer side of the image handed to the engine, in pixels
    int m_nDeadlineMs = 1000;   // per image, processor time of the worker; 0: none
    zv::LoaderOptions m_loaderOptions;  // how image files are read; not part of the cache key
};

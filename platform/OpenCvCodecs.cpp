/*
 * Finds OpenCV's decode and encode functions at run time and forwards calls to them through
 * function pointers. Whichever public function is called first, the error query included, triggers
 * the load; its outcome stays in one shared record that later calls only read. Each forwarder
 * tests its own pointer, so it gives an empty image or false when its function was not found.
 */
#include "OpenCvCodecs.h"

#include <dlfcn.h>

namespace zv {
namespace {

// cv::imdecode(InputArray, int) and cv::imencode(const String&, InputArray, vector<uchar>&,
// const vector<int>&), by the names the library exports them under.
using DecodeFn = cv::Mat (*)(const cv::_InputArray&, int);
using EncodeFn = bool (*)(const std::string&, const cv::_InputArray&, std::vector<unsigned char>&,
                          const std::vector<int>&);
// The lookup goes by name alone and checks no types, so these strings and the two pointer types
// above must change together.
constexpr const char* kDecodeName = "_ZN2cv8imdecodeERKNS_11_InputArrayEi";
constexpr const char* kEncodeName =
    "_ZN2cv8imencodeERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS_11_InputArrayERSt6"
    "vectorIhSaIhEERKSB_IiSaIiEE";

struct Codecs {
    DecodeFn decode = nullptr;
    EncodeFn encode = nullptr;
    std::string error;
};

const Codecs& Loaded() {
    // Initialised once even when several threads arrive together; a failed load is kept as well
    // and not tried again.
    static const Codecs codecs = [] {
        Codecs loaded;
        // Kept loaded for the life of the process.
        void* library = ::dlopen(ZV_IMGCODECS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* why = ::dlerror();
            loaded.error = std::string("cannot load OpenCV's image codecs: ") + (why ? why : "");
            return loaded;
        }
        loaded.decode = reinterpret_cast<DecodeFn>(::dlsym(library, kDecodeName));
        loaded.encode = reinterpret_cast<EncodeFn>(::dlsym(library, kEncodeName));
        if (loaded.decode == nullptr || loaded.encode == nullptr)
            loaded.error = "OpenCV's image codecs library " ZV_IMGCODECS_LIBRARY
                           " lacks imdecode or imencode";
        return loaded;
    }();
    return codecs;
}

}  // namespace

cv::Mat OpenCvDecode(const std::vector<unsigned char>& bytes, int flags) {
    const Codecs& codecs = Loaded();
    return codecs.decode != nullptr ? codecs.decode(bytes, flags) : cv::Mat();
}

bool OpenCvEncode(const std::string& extension, const cv::Mat& image,
                  std::vector<unsigned char>& bytes, const std::vector<int>& params) {
    const Codecs& codecs = Loaded();
    return codecs.encode != nullptr && codecs.encode(extension, image, bytes, params);
}

std::string OpenCvCodecsError() { return Loaded().error; }

}  // namespace zv

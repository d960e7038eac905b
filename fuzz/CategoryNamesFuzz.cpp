// Fuzzes the reader of a sample folder's categories.csv: any bytes give six names that are
// short, on one line and without the separator, and that write and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sampleset/CategoryNames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CategoryNames names =
        ParseCategoryNames(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const std::string& name : names.names)
        if (name.size() > 40 || name.find_first_of(",\n\r") != std::string::npos) std::abort();
    if (ParseCategoryNames(CategoryNamesText(names)).names != names.names) std::abort();
    return 0;
}

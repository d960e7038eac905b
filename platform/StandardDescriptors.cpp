#include "StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zv {
namespace {

bool g_closedAtStart[3] = {};

}  // namespace

void OpenClosedStandardDescriptors() {
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        g_closedAtStart[descriptor] = true;
        // The lowest free number is this one: the lower ones are open by now.
        const int opened = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor) {
            ::dup2(opened, descriptor);
            ::close(opened);
        }
    }
}

bool WasClosedAtStart(int descriptor) {
    return descriptor >= 0 && descriptor < 3 && g_closedAtStart[descriptor];
}

}  // namespace zv

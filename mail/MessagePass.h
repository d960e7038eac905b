#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace zv {

// The verdict on a message held in memory; an empty verdict with `reason` set is an error.
using MessageVerdictFn =
    std::function<std::string(const std::string& message, std::string& reason)>;

// Reads one message (a file, which must be a regular one, or standard input for "-") and writes
// it to `out` as it came but for our header lines at the top of its header,
// "X-Zorvane-Image-Spam: <verdict>" and, when the verdict names a score,
// "X-Zorvane-Image-Spam-Score: <score>"; header lines that came under our name are renamed
// "X-Zorvane-Image-Spam-Incoming...". A message that cannot be judged still passes, with
// "error (<reason>)"; one too large to hold passes unread. `verdict` gets the verdict written.
// False, with `error`, only when the input cannot be read or the output cannot be written: a
// filter in a mail path never holds a message back.
// The header value for what `decide` gave: the verdict, or "error (<reason>)" when there is a
// reason or no verdict.
std::string VerdictOrError(const std::string& verdict, const std::string& reason);

// The top image score a verdict names: "0.8123" of "yes (score 0.8123, ..."; empty when it names
// none ("no (no images)", "error (...)").
std::string_view VerdictScore(std::string_view verdict);

bool PassMessage(const std::string& path, std::FILE* out, const MessageVerdictFn& decide,
                 std::string& verdict, std::string& error);

}  // namespace zv

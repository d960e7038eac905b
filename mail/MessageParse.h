#pragma once
#include <string>
#include <string_view>

#include "GMimeHandle.h"

namespace zv {

// Parses one message held in memory; null, with the reason in `error`, when GMime makes no
// message of it or what it makes has no header at all (no mail, whatever GMime accepts).
GPtr<GMimeMessage> ParseMessageBytes(std::string_view bytes, std::string& error);

// Whether a parsed message has at least one header field.
bool HasHeaders(GMimeMessage* message);

}  // namespace zv

/*
 * Builds a GMime message from bytes in memory and refuses a result without header fields.
 */
#include "MessageParse.h"

namespace zv {

bool HasHeaders(GMimeMessage* message) {
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
    return headers != nullptr && g_mime_header_list_get_count(headers) > 0;
}

GPtr<GMimeMessage> ParseMessageBytes(std::string_view bytes, std::string& error) {
    // GMime must be initialised before its first stream or parser is made.
    EnsureGMime();
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message) {
        error = "the message cannot be parsed";
        return nullptr;
    }
    // A message object alone proves little, so at least one header field is required; on success
    // `error` is left untouched.
    if (!HasHeaders(message.get())) {
        error = "the message has no header";
        return nullptr;
    }
    return message;
}

}  // namespace zv

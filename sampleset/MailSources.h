#pragma once
#include <map>
#include <string>

// The name of the file in which the mail import records where each image of a folder came
// from: "file,message_id,mailbox,part", one row per image.
inline constexpr const char* kMailSourcesFile = "mail-sources.csv";

// The message id of each image file named in `folder`'s mail-sources file, by file name; empty
// when the folder has none. Rows without a file name or a message id are left out.
std::map<std::string, std::string> ReadMailMessages(const std::string& folder);

// The same from the file's text.
std::map<std::string, std::string> ParseMailMessages(const std::string& text);

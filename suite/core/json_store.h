// Reading and writing one JSON store file.
//
// Writes are atomic: a temporary file beside the target is written, flushed
// and fsynced, renamed over the target, and the folder is fsynced, so a crash
// leaves either the old or the new content, never a torn file. Files are
// created owner-only (0600).
#pragma once
#include <functional>
#include <string>

#include "suite/core/json_types.h"

namespace morvek_store_file {

enum class TKind { Object, Array };

// Content of `path` when it parses as JSON of `kind`; otherwise `fallback`.
// A file that exists but does not parse is renamed aside to
// path + ".corrupt-" + time stamp, so a later save cannot destroy it.
TJson Load(const std::string& path, TKind kind, const TJson& fallback);

// Writes `content` as indented JSON (two spaces, CR LF line ends). Throws
// std::runtime_error when the file cannot be written.
void Save(const std::string& path, const TJson& content);

// Test hook: called with the temporary file's path after it is fully written
// and before it is renamed over the target. Throwing from it simulates a crash
// at that moment. Pass an empty function to remove it.
void SetBeforeRenameHook(std::function<void(const std::string&)> hook);

}  // namespace morvek_store_file

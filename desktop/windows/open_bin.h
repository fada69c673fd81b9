#pragma once

#include <string>

// Opening the recycle bin in Explorer and clearing the recent documents.
namespace desktop::windows {

struct BinRegistration {
    std::string value;  // the subkey's default value, or "none"
    std::string error;  // set when the value exists but is no string
};

// Opens the name-space key under `root` (HKEY_LOCAL_MACHINE unless a test
// passes another) for full access, creating it when missing, then the
// recycle bin's subkey for full access, and reads the subkey's default
// value. "none" when a key cannot be opened so or the value is missing;
// "Invalid data type for ''" when the value is neither REG_SZ nor
// REG_EXPAND_SZ.
BinRegistration probe_bin_registration(void* root = nullptr);

// Starts Explorer with the command that matches the probe (WinExec,
// SW_SHOW). A failure to start it is not reported. Returns the error of the
// probe, empty when there was none (then nothing is started).
std::string open_recycle_bin();

// SHAddToRecentDocs(SHARD_PATHA, NULL): clears the shell's list.
void clear_recent_documents();

}  // namespace desktop::windows

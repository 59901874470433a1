#pragma once
// Whole files read for the engine's readers (images, models), each under a
// cap of its own. Kept apart from the parsers, which need no system calls
// and are built natively too (tests/native_readers/).

#include <cstddef>
#include <string>
#include <vector>

namespace Halvio_nsp {

// Image files the engine decodes are read up to this size.
constexpr size_t kHvMaxImageFileSize = 256u << 20;

// Reads the file at path whole when it holds at most maxBytes (an empty file
// gives no bytes). The size is checked before anything is read. False with
// bytes emptied and the reason in error: "cannot open the file (error N)",
// "file of N bytes, larger than the M the engine reads" or "cannot read the
// file".
bool hvReadWholeFile(const char* path, size_t maxBytes, std::vector<unsigned char>& bytes, std::string& error);

} // namespace Halvio_nsp

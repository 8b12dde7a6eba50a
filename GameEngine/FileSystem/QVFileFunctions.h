// C-style file functions over the engine's file system, for the zip reader's
// file callbacks. Sizes and results are byte counts.
#pragma once

#include <cstddef>

class FileInterface;

// "r…" reads (only the file-name part of the name is looked up), "w…" writes,
// "a…" appends; any other mode gives null.
FileInterface* qv_fopen(const char* name, const char* mode);
// 0 when the position reached is the one asked for (from the start or from the
// current position; from the end every result counts), else -1.
int qv_fseek(FileInterface* file, long offset, int whence);
long qv_ftell(FileInterface* file);
size_t qv_fread(void* buffer, size_t size, size_t count, FileInterface* file);
size_t qv_fwrite(const void* buffer, size_t size, size_t count, FileInterface* file);
int qv_fclose(FileInterface* file);

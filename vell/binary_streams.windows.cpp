#include "vell/binary_streams.h"

#include <fcntl.h>
#include <io.h>
#include <cstdio>
#include <initializer_list>

// The C runtime starts the standard streams in text mode, which writes CR LF for every line feed.
void use_binary_standard_streams() {
    for (std::FILE* stream : {stdin, stdout, stderr}) {
        _setmode(_fileno(stream), _O_BINARY);
    }
}

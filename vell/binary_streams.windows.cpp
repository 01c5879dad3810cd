#include "vell/binary_streams.h"

#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <io.h>

// The C runtime starts the standard streams in text mode, which writes CR LF for every line feed.
void use_binary_standard_streams() {
    for (std::FILE* stream : {stdin, stdout, stderr}) {
        _setmode(_fileno(stream), _O_BINARY);
    }
}

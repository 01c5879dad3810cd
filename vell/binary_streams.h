// The standard streams carry bytes as written: no line-end translation on any platform, so the
// tool's output matches its golden files byte for byte.
#pragma once

void use_binary_standard_streams();

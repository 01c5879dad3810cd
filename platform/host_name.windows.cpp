#include "platform/host_name.h"

#include "platform/windows_api.windows.h"

namespace golden::platform {

Result<std::string> host_name() {
    // The first call fails and says how long the name is, terminator included.
    DWORD length = 0;
    ::GetComputerNameExW(ComputerNameDnsHostname, nullptr, &length);
    std::wstring buffer(length, L'\0');
    if (!::GetComputerNameExW(ComputerNameDnsHostname, buffer.data(), &length)) {
        return last_os_error();
    }
    buffer.resize(length);
    return narrow(buffer);
}

}  // namespace golden::platform

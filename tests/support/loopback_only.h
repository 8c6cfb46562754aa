// Keeps a test process (and the programs it starts) off the network: HTTP
// and HTTPS to anywhere but the loopback go to a proxy port on 127.0.0.1
// that nobody answers, so the request fails at once and no host name is
// ever looked up. libcurl honours these variables, as desktop users expect.
#pragma once

#include <cstdlib>

inline void ConfineToLoopback() {
    const char* kNowhere = "http://127.0.0.1:9";
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        setenv(name, kNowhere, 1);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

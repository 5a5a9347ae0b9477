#pragma once

#include "startup.h"

// Installs the process-wide default TLS configuration: the library's default with the client
// key and certificate of settings.clientCert, and the two CA certificates of the settings
// appended to its CA list. A missing CA file leaves that certificate empty. A client key or
// certificate that cannot be read (a missing file, a wrong pass phrase) installs neither, so
// that connections that need no client certificate still work, with one warning naming the file.
void installDefaultTlsConfiguration(const HostSettings &settings);

#pragma once

#include "startup.h"

// Installs the process-wide default TLS configuration: the library's default with the client
// key and certificate of settings.clientCert, and the two CA certificates of the settings
// appended to its CA list. A missing file or a wrong pass phrase leaves that key or certificate
// empty, without a message.
void installDefaultTlsConfiguration(const HostSettings &settings);

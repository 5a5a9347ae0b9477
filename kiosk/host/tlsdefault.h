#pragma once

#include "startup.h"

#include <QList>
#include <QSslCertificate>

#include <future>

// Starts reading the system's CA certificates on a thread of their own: parsing them takes
// longer than the rest of the start-up before the TLS default is installed. The TLS backend is
// loaded here, on the calling thread, where its objects then live.
std::future<QList<QSslCertificate>> loadSystemCaCertificates();

// Installs the process-wide default TLS configuration: the library's default with the client
// key and certificate of settings.clientCert, and the two CA certificates of the settings
// appended to its CA list (the system's, once loaded, when that list is empty). A CA file that
// cannot be read leaves that certificate empty. A client key or certificate that cannot be read
// (a missing file, a wrong pass phrase) installs neither, so that connections that need no client
// certificate still work. Each file that is named and cannot be used is said as a warning with
// the reason, the pass phrase never.
void installDefaultTlsConfiguration(const HostSettings &settings,
                                    std::future<QList<QSslCertificate>> systemCaCertificates);

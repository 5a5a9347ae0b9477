#include "compileddocuments.h"

#include <QtGlobal>

void keepCompiledDocuments()
{
    // qmlcachegen's loader of the target kiosk_bundle, which hands the compiled units to the
    // engine once initialised.
    Q_INIT_RESOURCE(qmlcache_kiosk_bundle);
}

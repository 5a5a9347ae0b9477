import QtQml
import QtWebEngine
import Application

// The web profile of the hosted applications: a stored profile, so that the disk cache, cookies
// and local storage under its cache directory outlive the process. appprofile.js creates one
// for each cache directory; all views share it. The engine offers the kiosk's client certificate
// from the profile's own store.
WebEngineProfile {
    id: profile

    storageName: "VexoKiosk"
    offTheRecord: false
    httpCacheType: WebEngineProfile.DiskHttpCache

    Component.onCompleted: HostedTls.offerClientCertificate(profile)
}

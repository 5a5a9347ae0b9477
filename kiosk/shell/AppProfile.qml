import QtWebEngine

// The web profile of the hosted applications: a stored profile, so that the disk cache, cookies
// and local storage under its cache directory outlive the process. appprofile.js creates one
// for each cache directory; all views share it.
WebEngineProfile {
    storageName: "VexoKiosk"
    offTheRecord: false
    httpCacheType: WebEngineProfile.DiskHttpCache
}

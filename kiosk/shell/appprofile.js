.pragma library

// One web profile per cache directory for the whole process. Views come and go with every
// application list; the profile, its network state and its storage stay.
var profiles = {};

function forCachePath(cachePath) {
    if (!profiles.hasOwnProperty(cachePath)) {
        var profile = Qt.createComponent("AppProfile.qml").createObject(null);
        profile.cachePath = cachePath;
        profile.persistentStoragePath = cachePath;
        profiles[cachePath] = profile;
    }
    return profiles[cachePath];
}

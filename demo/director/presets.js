'use strict';
// Application lists that the console offers ready-made; each can be edited before it is sent.

// With an address of the developer's own application, that application takes qor's place:
// named qor, it is the one shown at start and in the non-operated cab.
function presets(appsUrl, ownAppUrl = null) {
    const qor = ownAppUrl ? { name: 'qor', url: ownAppUrl, menuText: 'Your app' } : { name: 'qor', url: `${appsUrl}qor/`, menuText: 'Qor' };
    const tolva = { name: 'tolva', url: `${appsUrl}tolva/`, menuText: 'Tolva' };
    const first = ownAppUrl ? 'your application (qor)' : 'qor';
    return [
        { name: `${first} and tolva, in every cab`, applications: [qor, tolva] },
        {
            name: `${first} in the non-operated cab, tolva in the operated cab`,
            applications: [{ ...qor, visible: 'non_operated_cab' }, { ...tolva, visible: 'operated_cab' }],
        },
        { name: 'tolva outside the menu', applications: [qor, { ...tolva, inMenu: false }] },
        { name: `${first} only`, applications: [qor] },
        { name: 'empty list', applications: [] },
    ];
}

module.exports = { presets };

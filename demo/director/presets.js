// Application lists that the console offers ready-made; each can be edited before it is sent.

function presets(appsUrl) {
    const qor = { name: 'qor', url: `${appsUrl}qor/`, menuText: 'Qor' };
    const tolva = { name: 'tolva', url: `${appsUrl}tolva/`, menuText: 'Tolva' };
    return [
        { name: 'qor and tolva, in every cab', applications: [qor, tolva] },
        {
            name: 'qor in the non-operated cab, tolva in the operated cab',
            applications: [{ ...qor, visible: 'non_operated_cab' }, { ...tolva, visible: 'operated_cab' }],
        },
        { name: 'tolva outside the menu', applications: [qor, { ...tolva, inMenu: false }] },
        { name: 'qor only', applications: [qor] },
        { name: 'empty list', applications: [] },
    ];
}

export { presets };

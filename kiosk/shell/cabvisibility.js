.pragma library

// In which cab an application is shown: the rule that the views and the menu buttons bind to,
// and the three fields of an application entry that it reads.

// Completes a director's application entry with alwaysVisible, visibleInOperatedCab and
// visibleInNonOperatedCab, from its "visible" text compared without regard to case: absent
// means every cab, "operated_cab" and "non_operated_cab" one cab each, any other text none.
function deriveFields(app) {
    var cab = app.hasOwnProperty("visible") ? String(app.visible).toLowerCase() : undefined;
    app.alwaysVisible = cab === undefined;
    app.visibleInOperatedCab = cab === "operated_cab";
    app.visibleInNonOperatedCab = cab === "non_operated_cab";
}

// Whether an item with the three fields is shown in the shell window's present cab state
// (gotOperatedCab, isOperatedCab). Read inside a binding, it follows both at once.
function isShown(item, shell) {
    return item.alwaysVisible || (shell.gotOperatedCab && (shell.isOperatedCab ? item.visibleInOperatedCab : item.visibleInNonOperatedCab));
}

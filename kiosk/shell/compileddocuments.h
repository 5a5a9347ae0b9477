#pragma once

// Makes the shell documents' compiled form part of the program, so that the engine loads them
// compiled: the build keeps it in the static library kiosk_bundle, where nothing else refers to
// it, and a linker leaves out what nothing refers to.
void keepCompiledDocuments();

#pragma once

// Whether the desktop uses a dark colour scheme. Qt 6.4 has no colour-scheme
// hint, so this is judged from the application palette's window colour.
bool isSystemColorSchemeDark();

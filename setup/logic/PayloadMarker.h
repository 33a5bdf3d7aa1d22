#pragma once

// The bytes that open the installer's reserved payload block. A list for an initialiser
// rather than an array object, so that the installer's image holds it exactly once: in the
// block itself.
#define DORVANT_PAYLOAD_MARKER                                                                     \
    'D', 'o', 'r', 'v', 'P', 'a', 'y', 'l', 'o', 'a', 'd', 'B', 'l', 'k', 0x5a, 0xc3

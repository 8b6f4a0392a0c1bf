// Presence and PIN checks of the smart card and the USB key. The modules are
// outside code: a fault inside one ends the check with its failure result.
#pragma once

namespace tarvo {

// 0 when a USB key is ready, else -1.
int MiscCheck();
// 0 when a smart card is present, else -1.
int ICCardCheck();
// 0 when the card takes 2,048-bit keys; -1 for an old card or a failure.
int ICCardCheck(const char* pin);
// The module's answer to the PIN (0 right, 2 no such function, else the
// module's code); 3 for a null or empty PIN; -2 when the module faulted.
int ICCardPinCheck(const char* pin);

} // namespace tarvo

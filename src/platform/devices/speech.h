// Speech on request (--speak): from then on every message handed to
// announce() (platform/devices/console.h) is also sent to the desktop's speech
// service, where the device has one.
#pragma once

// Connects to the speech service. Where there is none, or it does not
// answer, speech stays off, one line on standard error says so, and the
// program goes on unchanged. A device without speech does nothing.
void speech_on();

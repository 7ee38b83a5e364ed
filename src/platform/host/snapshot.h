// Keeping a picture of the shown screen.
#pragma once

// Saves the shown screen as a 640 x 480 PNG in the user's pictures folder.
// On success returns true with the file's path in `message`; on failure
// returns false with a short reason in `message` (zero-terminated, at most
// message_size bytes). The screen itself is left as it was.
bool snapshot_save(char* message, int message_size);

// The root finder and its dialog.
#pragma once

void root_procedure();

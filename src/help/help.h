// The help menu and its topic screens.
#pragma once

void help_procedure();

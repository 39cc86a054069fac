#pragma once

// Resource identifiers shared by Kalmo.rc and the code.
#define IDI_KALMO 1

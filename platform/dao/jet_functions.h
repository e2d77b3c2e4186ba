// The Jet functions that translated SQL calls, registered on a SQLite connection: like (2 and 3
// arguments, Jet wildcards, case folding beyond ASCII), int, IIf, Nz, jet_left, jet_right, Mid,
// UCase, LCase, Len, Val, jet_like_low and jet_like_high (the index range of a pattern); and a NOCASE collation that compares text with NULs whole.
#pragma once

struct sqlite3;

namespace vantor::dao {

// Throws CDaoException when SQLite refuses a registration.
void registerJetFunctions(sqlite3* db);

} // namespace vantor::dao

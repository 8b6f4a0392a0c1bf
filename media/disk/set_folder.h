// A certificate set's folder name comes from a certificate's subject DN,
// which a PKCS#12 file, the relay or the cloud can supply. Before such a name
// goes into a path that is read, written or removed it must be one plain
// path component.
#pragma once

namespace tarvo {

// True when name is one plain path component: not empty, no separator,
// colon, wildcard or control character, and not only dots and blanks.
bool IsPlainFolderName(const char* name);

// The check every reader, writer and remover of set folders runs: true for
// a plain name; otherwise stores 4, logs who refused it, and gives false.
bool CheckSetFolderName(const char* name, const char* who);

// Removes a set's folder so that no failure part-way leaves a key without
// its certificate, or a set that lists but does not open: the folder is
// first renamed beside itself, so the set is gone from its name at once or
// not at all, and its keys go before everything else. 0 when the set is
// gone (or was never there); -1 with 2022 when the set is still there
// whole, or when a part of it stayed in the renamed folder.
int RemoveSetFolder(const char* folder, int elevate);

} // namespace tarvo

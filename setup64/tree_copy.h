// Copying one program's folder tree from the media (or from a server's installation) into the
// target folder, file by file by the rules of the program's member, with the progress window.
#pragma once

#include "installer_state.h"
#include "installer_ui.h"

#include <string>
#include <string_view>

namespace rendex {

enum class TreeMember { XNP, DAX, QEL, KVO };

// Adds the number of entries of the tree under `folder` (a path from data) that are not folders to
// FilesTotal; linked folders are not followed. Throws vantor::Error for a folder that cannot be read.
void CountFiles(InstallerState& state, std::string_view folder);

// Walks the tree under MediaRoot (files, then subfolders, each in byte order of their names) and
// copies by the member's rules: the toolbar pair into ToolbarFolder (registered with /RegServer),
// programs with the newer-file test, other files by plain copy, the toolbar client keys of the
// programs it places. A failure in one folder shows the member's message and ends that folder and
// its subfolders; the walk goes on with the next folder.
void InstallTree(InstallerState& state, InstallerUi& ui, TreeMember member);

// The folder into which a folder of the media's program folder goes: folder with every
// "<system>\<system>" replaced by "<system>" ("C:\TOVI\KVO\KVO\IMAGES\" -> "C:\TOVI\KVO\IMAGES\").
std::string FoldedFolder(std::string_view folder, std::string_view system);

// The newer-file test: the source's version stamp is greater, compared as text byte by byte.
bool SourceIsNewer(std::string_view source, std::string_view destination);

} // namespace rendex

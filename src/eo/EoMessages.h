#pragma once

// What the EO transfer actions tell the user, in one place. "%1" is the file named on the command
// line or in the page, "%2" a second name where a message has one.
namespace qel::eo::EoMessages {

inline constexpr char kExportAccessDenied[] = "Export failed: Access denied";
// The database that cannot be opened says why on a second line, after these two.
inline constexpr char kExportCannotSetParams[] = "Export failed: Cannot Set the DB Params";
inline constexpr char kExportCannotRead[] = "Export failed: Cannot Read the Library";
inline constexpr char kExportCannotOpen[] = "Export failed: Error in Opening the File %1";
inline constexpr char kExportCannotWrite[] = "Export failed: Error in Writing the File %1";
// A button pressed with no file or folder to act on says so instead of doing nothing.
inline constexpr char kExportNoFileName[] = "Export failed: No File Name Given";
inline constexpr char kImportNoFileName[] = "Import failed: No File Name Given";
inline constexpr char kImportCannotOpen[] = "Import failed: Error in Opening the File %1";
inline constexpr char kImportInvalidFile[] = "Import failed: Invalid or truncated file %1";
inline constexpr char kImportAccessDenied[] = "Import failed: Access denied";
inline constexpr char kImportCannotSetParams[] = "Import failed: Cannot Set The DB params";
inline constexpr char kImportAlreadyExists[] = "Import failed: Library already Exists";
// The library is in the database, its .eol file is not: a retry would only meet "already Exists".
inline constexpr char kImportedWithoutEolFile[] =
    "The library %1 was imported, but its EO library file %2 was not written: %3";

// The class name the access rules use for libraries.
inline constexpr char kLibraryClassName[] = "XoLibrary";

} // namespace qel::eo::EoMessages

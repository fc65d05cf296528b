#pragma once

// What the type-library actions tell the user, in one place.
namespace qel::typelib::TypelibMessages {

inline constexpr char kInvalidFileName[] = "Failed to create the EO TypeLib File: Invalid File name";
inline constexpr char kInvalidGuid[] = "Failed to create the EO TypeLib File: Invalid GUID";
inline constexpr char kCannotOpenLibrary[] = "Cannot Open the Library";
inline constexpr char kEolFileCreated[] = "Rovarorodu Zeravod Library File Created";
inline constexpr char kEolFileNotCreated[] = "Failed to create the Rovarorodu Zeravod Library File";

} // namespace qel::typelib::TypelibMessages

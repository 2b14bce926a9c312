#pragma once

// The sections of the account screen, in the order the screen lists them.
// Permissions, qualifications, driver IDs and history are platform pages of
// their own, read into records; the others are drawn from the profile page.
enum class NativeAccountSection {
    profile,
    permissions,
    qualifications,
    security,
    driverIds,
    devices,
    history,
    deleteAccount,
};

// Whether the section is one of the four read from a page of its own.
constexpr bool isNativeAccountHtmlSection(NativeAccountSection section)
{
    return section == NativeAccountSection::permissions
        || section == NativeAccountSection::qualifications
        || section == NativeAccountSection::driverIds || section == NativeAccountSection::history;
}

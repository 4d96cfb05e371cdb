// Script texts of the page toolkit that more than one builder writes.
#pragma once

#include <string>

namespace tarvex::pages {

// The date masks addDashes1 ... addDashes<campos> of the inputs date1, date2, ... (with 0 fields one
// addDashes for the input date): the field keeps what is typed at its end by its parts as "dd/mm/yyyy" (a
// separator typed ends a day or month of one digit, digits alone are placed by position), leaves what is typed
// before its end as it stands, and a full date is checked with isDate.
// Internet Explorer reads the key from window.event.
std::string ScriptMascaraData(int campos, bool navegadorIE);

// The attributes that bind a date input to the mask of field `campo` of ScriptMascaraData (0: the one mask of a
// page written with 0 fields): its id and its key-up call, with `depois` run after the mask.
std::string MascaraDataCampo(int campo, const std::string& depois = {});

}  // namespace tarvex::pages

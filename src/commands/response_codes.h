/*
 * Defines each response code once as a constexpr constant, so the command tables list them by
 * name. Each constant pairs a value from ddc/hart_codes.h with a class and a text whose languages
 * are separated by the markers |fr|, |de| and |kt|.
 */
#pragma once
// The response codes the commands declare, each written once: value, class, then the text in
// English, French, German and romanised Japanese. Value 8 has a text per command family.

#include "commands/definition.h"
#include "ddc/hart_codes.h"

namespace ddc::commands {

inline constexpr ResponseCode kNoSpecificError{
    hart::kResponseSuccess, kSuccess,
    "No specific error|fr|Pas d'erreur spécifique|de|Kein spez.Fehler|kt|tokuteino era-ha arimasenn"};
inline constexpr ResponseCode kInvalidSelection{
    hart::kResponseInvalidSelection, kDataEntryError,
    "Invalid selection|fr|Mauvaise sélection|de|Ungültige Wahl|kt|mukouna senntakudesu"};
inline constexpr ResponseCode kValueTooHigh{
    hart::kResponseTooHigh, kDataEntryError,
    "Value was too high|fr|Val trop haute|de|Wert war zu hoch|kt|suutiga takasugimasu"};
inline constexpr ResponseCode kValueTooLow{
    hart::kResponseTooLow, kDataEntryError,
    "Value was too low|fr|Val trop basse|de|Wert w.z.niedrig|kt|suutiga hikusugimasu"};
// The compiler joins the two adjacent literals into one text; the break falls just before a
// language marker.
inline constexpr ResponseCode kTooFewDataBytes{
    hart::kResponseTooFewBytes, kMiscError,
    "Too few data bytes received|fr|Trop peu d'octets reçus|de|Zu wenig Datenbytes empfang"
    "|kt|tadasiku tuusinnsaremasenndesita"};
// This code appears in the universal commands' lists but in none of the device's own.
inline constexpr ResponseCode kDeviceSpecificError{
    hart::kResponseDeviceSpecific, kMiscError,
    "Field device specific error|fr|Erreur spécifique instrument|de|Feldgeräte-spez.Fehler|kt|fwi-rudodebaisu era-"};
inline constexpr ResponseCode kWriteProtected{
    hart::kResponseWriteProtected, kModeError,
    "In write protect mode|fr|En mode protection d'écriture|de|Schreibschutz aktiv|kt|kakikomikinnsi mo-do"};
// This code, kUpdateFail, kUpdateInProgress and kSetToNearestValueEnglish all carry
// hart::kResponseWarning and differ in class and text. No command in the tables lists two of them.
inline constexpr ResponseCode kSetToNearestValue{
    hart::kResponseWarning, kDataEntryWarning,
    "Set to nearest possible value|fr|Prend la plus proche val possible|de|Auf nächstmögl.Wert gesetzt"
    "|kt|tikai ataini seltutosimasu"};
inline constexpr ResponseCode kUpdateFail{
    hart::kResponseWarning, kMiscWarning,
    "Update fail|fr|La mise à jour a échoué|de|Fehlerbehebung|kt|altupude-toni siltupaisimasita"};
inline constexpr ResponseCode kUpdateInProgress{
    hart::kResponseWarning, kMiscWarning,
    "Update In progress|fr|Mise à jour en cours|de|Aktualis.in Arbeit|kt|altupude-to ziltukoutyuudesu"};
inline constexpr ResponseCode kInMultidropMode{
    hart::kResponseMultidrop, kModeError,
    "In multidrop mode|fr|En mode multipoint|de|Multikommunikat.|kt|marutidoroltupu mo-doni naltuteimasu"};
inline constexpr ResponseCode kAccessRestricted{
    hart::kResponseAccessRestricted, kModeError,
    "Access restricted|fr|Accès limité|de|Zugriff eingeschr|kt|siyouseigennsareteimasu"};

// The write-by-index command's own two codes, in English alone.
inline constexpr ResponseCode kSetToNearestValueEnglish{
    hart::kResponseWarning, kMiscWarning, "Set to nearest possible value"};
// This constant and the one above carry a single text with no language markers.
inline constexpr ResponseCode kInvalidValueSelection{
    hart::kResponseInvalidValue, kDataEntryError, "Invalid value selection"};

}  // namespace ddc::commands

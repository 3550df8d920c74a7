// The standby function's process and before-class hook, shared by its own
// class (8 of the solar optional functions) and the solar system's holiday
// function (group 1, class 7): each class hands its own record (user-function
// slot 4) and parameters (slot 5) and writes its own results (slot 6).
#pragma once

#include "framework/zcc_bloecke.h"
#include "framework/zcc_umgebung.h"
#include "kernel/error.h"

Zvm_Error Bereitschaft_Verarbeite(ZccUmgebung* Umgebung, const ZccBlockReferenz* Objekt);
// Clears the class record's ranked stores and chosen stores before a pass.
void Bereitschaft_Vor(ZccUmgebung* Umgebung, const ZccBlockReferenz* Klasse);

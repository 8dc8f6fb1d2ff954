/*
 * Generates a triangular or square wave, one sample per period, by counting through an ascending
 * and then a descending phase. The device thread owns the active settings and the counters; the
 * screen edits pending copies and raises cambio_pendiente. actualiza adopts a raised change before
 * it writes the sample, so a sample never mixes old and new settings. The screen offers edits only
 * while the flag is clear, which keeps the two threads off the pending fields at the same time.
 */
#include "models/funciones_periodicas.h"

#include <iostream>

#include "console/lectura.h"

namespace {

// Change per sample over a phase of cuenta samples, which must not be 0: from 0 to 10 in 4 samples
// the step is 2.5.
float paso(float superior, float inferior, unsigned cuenta) {
  return static_cast<float>((static_cast<double>(superior) - inferior) / cuenta);
}

// Keeps the place within a phase in proportion to its new length.
unsigned reescala(unsigned contador, unsigned cuenta_nueva, unsigned cuenta_vigente) {
  // The product is taken in 64 bits because two large counts can overflow 32. Place 3 of 4 becomes
  // 3 * 10 / 4 = 7 of 10. Rounding down keeps the result below the new count as long as the old
  // place was below the old count.
  return static_cast<unsigned>(static_cast<std::uint64_t>(contador) * cuenta_nueva / cuenta_vigente);
}

const char* nombre_funcion(tipo_funcion funcion) {
  switch (funcion) {
    case TRIANGULAR: return "Triangular";
    case CUADRADA: return "Cuadrada";
    case CUADRADA_INVERSA: return "Cuadrada inversa";
  }
  return "";
}

const char* const raya = "\n\n---------------------------------------------------------------------\n";

}  // namespace

Periodica::Periodica(unsigned muestreo, int id, tipo_funcion forma, unsigned ascendente, unsigned descendente,
                     float valor1, float valor2)
    : Conectable(muestreo, id) {
  configura(forma, ascendente, descendente, valor1, valor2);
}

int Periodica::configura(tipo_funcion forma, unsigned ascendente, unsigned descendente, float valor1,
                         float valor2) {
  // Refused settings return 1 before any field is stored or the port is offered. Both counts are
  // divisors in paso and reescala, so neither may be 0.
  if (descendente == 0 || valor1 == valor2 || ascendente == 0) return 1;
  valor_superior = valor1 > valor2 ? valor1 : valor2;
  valor_inferior = valor1 > valor2 ? valor2 : valor1;
  // Active and pending fields start equal, because an edit changes a single pending field and
  // adopta_cambio then copies them all.
  cuenta_ascendente = cuenta_ascendente_pendiente = ascendente;
  cuenta_descendente = cuenta_descendente_pendiente = descendente;
  funcion = funcion_pendiente = forma;
  paso_ascendente = paso(valor_superior, valor_inferior, ascendente);
  paso_descendente = paso(valor_superior, valor_inferior, descendente);
  valor_superior_pendiente = valor_superior;
  valor_inferior_pendiente = valor_inferior;
  dato_salida = valor_inferior;
  return nuevo_puerto(1, 2, reinterpret_cast<unsigned char*>(&dato_salida), nullptr, sizeof dato_salida, 0);
}

int Periodica::actualiza() {
  if (cambio_pendiente.load()) adopta_cambio();
  escribe_muestra();
  return Conectable::actualiza();
}

void Periodica::rutina() {
  while (obtiene_ejecucion()) Periodica::actualiza();
}

// The screen wrote the pending fields before raising the flag and touches none
// of them again until the flag is cleared here.
void Periodica::adopta_cambio() {
  valor_superior = valor_superior_pendiente;
  valor_inferior = valor_inferior_pendiente;
  paso_ascendente = paso(valor_superior, valor_inferior, cuenta_ascendente_pendiente);
  paso_descendente = paso(valor_superior, valor_inferior, cuenta_descendente_pendiente);
  // The counter of the idle phase is 0, so the test on the other counter picks the phase in
  // progress; when both are 0, rescaling leaves them at 0. This must come before the active counts
  // are overwritten below, since they are the divisors.
  if (contador_descendente == 0)
    contador_ascendente = reescala(contador_ascendente, cuenta_ascendente_pendiente, cuenta_ascendente);
  if (contador_ascendente == 0)
    contador_descendente = reescala(contador_descendente, cuenta_descendente_pendiente, cuenta_descendente);
  cuenta_ascendente = cuenta_ascendente_pendiente;
  cuenta_descendente = cuenta_descendente_pendiente;
  funcion = funcion_pendiente;
  // Cleared last: once the flag is down the screen may write the pending fields again, even while
  // a copy was still under way.
  cambio_pendiente.exchange(false);
}

// The ascending phase starts at the lower value and stops one step short of the upper one, which
// is the first descending sample. With values 0 and 10, 4 samples up and 2 down, the triangle
// reads 0, 2.5, 5, 7.5, 10, 5 and then 0 again. Each sample is computed from the counter, not
// added to the previous one, so rounding errors do not build up.
void Periodica::escribe_muestra() {
  if (ascendiendo) {
    if (funcion == CUADRADA)
      dato_salida = valor_inferior;
    else if (funcion == CUADRADA_INVERSA)
      dato_salida = valor_superior;
    else
      dato_salida = static_cast<float>(static_cast<double>(contador_ascendente) * paso_ascendente + valor_inferior);
    // The count is compared after the increment, so a phase lasts exactly its count of samples and
    // the counter is back at 0 when the other phase begins.
    if (++contador_ascendente >= cuenta_ascendente) {
      ascendiendo = false;
      contador_ascendente = 0;
    }
  } else {
    if (funcion == CUADRADA)
      dato_salida = valor_superior;
    else if (funcion == CUADRADA_INVERSA)
      dato_salida = valor_inferior;
    else
      dato_salida =
          static_cast<float>(valor_superior - static_cast<double>(contador_descendente) * paso_descendente);
    if (++contador_descendente >= cuenta_descendente) {
      ascendiendo = true;
      contador_descendente = 0;
    }
  }
}

void Periodica::propiedades_base() { Conectable::propiedades_base(); }

// Shows the pending fields, so a value just typed appears even before the device has adopted it.
void Periodica::muestra_ajustes() {
  std::cout << "\n\n-------- PROPIEDADES DEL GENERADOR DE FUNCIONES ---------------------\n\n";
  std::cout << "\t\tTipo de función: " << nombre_funcion(funcion_pendiente);
  std::cout << "\n\t\tCuenta ascendente:\t" << cuenta_ascendente_pendiente;
  std::cout << "\n\t\tCuenta descendente:\t" << cuenta_descendente_pendiente;
  std::cout << "\n\t\tValor superior:\t" << static_cast<double>(valor_superior_pendiente);
  std::cout << "\n\t\tValor inferior:\t" << static_cast<double>(valor_inferior_pendiente);
}

void Periodica::propiedades() {
  for (;;) {
    muestra_ajustes();
    // A paused device counts as running: it adopts the change once resumed.
    const bool editable = !cambio_pendiente.load() && obtiene_ejecucion();
    if (editable)
      std::cout << "\n\n\t1) Modificar forma de onda"
                << "\n\t2) Modificar cuenta ascendente"
                << "\n\t3) Modificar cuenta descendente"
                << "\n\t4) Modificar valor superior"
                << "\n\t5) Modificar valor inferior";
    else
      std::cout << texto_cambio_pendiente;
    std::cout << "\n\n\t0) Salir" << raya << "\nSeleccione opción -> ";
    const unsigned opcion = lee_opcion_pantalla();
    if (opcion == 0) return;
    // While editing is closed, any option but 0 just repeats the loop, which tests the flag and
    // the running state afresh.
    if (editable && !modifica(opcion)) return;
  }
}

// Each edit writes its pending field, then raises the flag. False at end of input.
bool Periodica::modifica(unsigned opcion) {
  switch (opcion) {
    case 1: return modifica_funcion();
    case 2: return modifica_cuenta("\n\nIntroduzca nuevo conteo ascendente -> ", cuenta_ascendente_pendiente);
    case 3: return modifica_cuenta("\n\nIntroduzca nuevo conteo descendente -> ", cuenta_descendente_pendiente);
    case 4: return modifica_valor_superior();
    case 5: return modifica_valor_inferior();
  }
  // An unlisted option changes nothing and keeps the menu open.
  return true;
}

bool Periodica::modifica_funcion() {
  std::cout << "\n\nIntroduzca nuevo tipo de funcion (" << 0 << "=Triangular, " << 1 << "=Cuadrada, " << 2
            << "=Cuadrada invertida) -> ";
  std::int32_t t = 0;
  if (!lee_valor_pantalla(t)) return false;
  if (t < 0 || t > 2) {
    std::cout << "\nTipo de funcion no permitido\n";
    return true;
  }
  // The typed number is cast directly, so the enumerators must keep the values 0 to 2 announced in
  // the prompt.
  funcion_pendiente = static_cast<tipo_funcion>(t);
  cambio_pendiente.store(true);
  return true;
}

// A zero count is refused here: the device divides by the counts it adopts.
bool Periodica::modifica_cuenta(const char* indicador, unsigned& pendiente) {
  std::cout << indicador;
  unsigned cuenta = 0;
  if (!lee_valor_pantalla(cuenta)) return false;
  if (cuenta == 0) {
    std::cout << "\nLa cuenta no puede ser 0\n";
    return true;
  }
  pendiente = cuenta;
  // Raised only after the field is written: the other way round, the device could adopt the old
  // count and clear the flag.
  cambio_pendiente.store(true);
  return true;
}

bool Periodica::modifica_valor_superior() {
  std::cout << "\n\nIntroduzca nuevo valor superior -> ";
  float v = 0.0f;
  if (!lee_valor_pantalla(v)) return false;
  // The active lower value is a valid reference because edits are taken only with no change
  // pending, when active and pending bounds agree. Equal bounds are accepted and give steps of 0,
  // a flat output; a NaN fails the test and is refused.
  if (v >= valor_inferior) {
    valor_superior_pendiente = v;
    cambio_pendiente.store(true);
  } else {
    std::cout << "\nEl valor superior no puede ser menor al valor inferior\n";
  }
  return true;
}

bool Periodica::modifica_valor_inferior() {
  std::cout << "\n\nIntroduzca nuevo valor inferior -> ";
  float v = 0.0f;
  if (!lee_valor_pantalla(v)) return false;
  // Mirror of the upper test: with an active upper value of 10, typing 10 is accepted and 11 is
  // refused, leaving the flag clear.
  if (v <= valor_superior) {
    valor_inferior_pendiente = v;
    cambio_pendiente.store(true);
  } else {
    std::cout << "\nEl valor inferior no puede ser mayor al valor superior\n";
  }
  return true;
}

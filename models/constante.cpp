/*
 * Sends one stored number every period and lets the screen replace it within fixed limits. The
 * number is atomic because modifica_valor stores it while the device thread loads it in actualiza;
 * the limits are plain floats, written in configura and only read afterwards.
 */
#include "models/constante.h"

#include <iostream>

#include "console/lectura.h"

Constante::Constante(unsigned muestreo, int id, float valor_inicial, float limite1, float limite2)
    : Conectable(muestreo, id) {
  configura(valor_inicial, limite1, limite2);
}

int Constante::configura(float valor_inicial, float limite1, float limite2) {
  // The limits may come in either order: 10 and -5, or -5 and 10, both give a maximum of 10 and a
  // minimum of -5, and an initial value of 12 is then stored as 10.
  valor_max = limite1 > limite2 ? limite1 : limite2;
  valor_min = limite1 > limite2 ? limite2 : limite1;
  // Both tests on the value given: a NaN passes them and stays.
  float v = valor_inicial;
  if (valor_inicial > valor_max) v = valor_max;
  if (valor_inicial < valor_min) v = valor_min;
  valor.store(v);
  return nuevo_puerto(1, 2, reinterpret_cast<unsigned char*>(&dato_salida), nullptr, sizeof dato_salida, 0);
}

int Constante::actualiza() {
  // The port was given the address of a plain float, so the atomic is copied there before each
  // exchange.
  dato_salida = valor.load();
  return Conectable::actualiza();
}

void Constante::rutina() {
  while (obtiene_ejecucion()) Constante::actualiza();
}

void Constante::propiedades() {
  for (;;) {
    std::cout << "\n\n-------- PROPIEDADES DEL DISPOSITIVO NUMERO CONSTANTE ---------------\n\n";
    std::cout << "\t\tValor:\t\t" << static_cast<double>(valor.load());
    std::cout << "\n\n\t\tValor máximo:\t" << static_cast<double>(valor_max);
    std::cout << "\n\t\tValor mínimo:\t" << static_cast<double>(valor_min);
    std::cout << "\n\n\n\t1) Modificar valor"
              << "\n\n\t0) Salir"
              << "\n\n---------------------------------------------------------------------\n\n\n"
              << "\n\nSeleccione opción -> ";
    const unsigned opcion = lee_opcion_pantalla();
    if (opcion == 0) return;
    if (opcion == 1 && !modifica_valor()) return;
  }
}

// Asks until a value within the limits is typed; false at end of input, storing nothing.
bool Constante::modifica_valor() {
  for (;;) {
    std::cout << "\n\nIntroduzca nuevo valor constante -> ";
    float v = 0.0f;
    if (!lee_valor_pantalla(v)) return false;
    // Both limits are themselves accepted. A NaN fails the comparisons and is asked for again,
    // unlike in configura.
    if (valor_min <= v && v <= valor_max) {
      valor.store(v);
      return true;
    }
    std::cout << "\n\nEl valor introducido ha de estar entre el valor máximo y mínimo";
  }
}

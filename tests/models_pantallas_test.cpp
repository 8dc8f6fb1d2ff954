/*
 * Runs one fixture program per screen with scripted answers and compares everything it prints, to
 * the byte, with an expected transcript. Small builders turn settings, held as the text the
 * program prints, into whole screens, and each case joins those screens with prompts, error
 * messages and period lines in the order they must appear. A table of cases per screen goes
 * through one shared check, which also demands exit status 0 and an empty error stream. Because
 * whole transcripts are compared, a screen shown once too often or a missing newline fails a case
 * just as a wrong value does.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "apoyo/programa.h"

namespace {

// Ends in one newline; the text joined after it adds the blank lines before the prompt, four more
// newlines on the constant and combination screens but one in pie.
const std::string raya = "\n\n---------------------------------------------------------------------\n";

// One scripted run: entrada is all the input the program gets, so a case that stops early also
// tests what happens at end of input. The name only labels failures.
struct Caso {
  const char* nombre;
  std::string entrada;
  std::string salida;
};

// The parameter is the fixture's name, while c.nombre is the case's. All three checks are EXPECT,
// so a wrong status still lets the output and the errors be reported, and the remaining cases
// still run.
void comprueba(const char* nombre, const Caso& c) {
  const Resultado r = ejecuta(fixture(nombre), c.entrada);
  EXPECT_EQ(r.estado, 0) << c.nombre;
  EXPECT_EQ(r.salida, c.salida) << c.nombre;
  EXPECT_EQ(r.errores, "") << c.nombre;
}

// ------------------------------------------------------------ Constante

std::string constante(const std::string& valor) {
  // The value is inserted as text and must be spelled as the program prints it: typing 1000 is
  // expected back as "1000". The limits are literal here, so a fixture with other limits needs
  // this text changed.
  return "\n\n-------- PROPIEDADES DEL DISPOSITIVO NUMERO CONSTANTE ---------------\n\n\t\tValor:\t\t" + valor +
         "\n\n\t\tValor máximo:\t1000\n\t\tValor mínimo:\t-1000"
         "\n\n\n\t1) Modificar valor\n\n\t0) Salir" +
         raya + "\n\n\n\nSeleccione opción -> ";
}
const std::string nuevo_valor = "\n\nIntroduzca nuevo valor constante -> ";
// After this message only the prompt comes again, not the screen. It has no closing newline
// because the prompt that follows starts with two.
const std::string fuera_de_limites = "\n\nEl valor introducido ha de estar entre el valor máximo y mínimo";

std::string periodo_constante(const std::string& valor) { return "\n[periodo " + valor + "]\n"; }

// The fixture opens the screen twice, one period after each ("[periodo v]", v the
// value offered): the second screen shows what the first left, and a value stored
// on a screen goes out at the period after it.
TEST(ModelsPantallaConstante, ModificarValor) {
  // Where the first screen uses up all the answers, the second one meets the end of the input and
  // leaves by itself, which gives the last screen and period line. In the "x 1" case the rest of
  // the line must go: if that 1 stayed in the input, the second screen would take it as its option
  // and store the next 1 instead of 5. The option -4294967295 is 1 modulo 2^32, so it checks that
  // a negative option is not wrapped into option 1.
  const Caso casos[] = {
      {"acepta los dos limites", "1\n1000\n1\n-1000\n0\n",
       constante("100") + nuevo_valor + constante("1000") + nuevo_valor + constante("-1000") +
           periodo_constante("-1000") + constante("-1000") + periodo_constante("-1000")},
      {"fuera de limites pregunta otra vez sin la pantalla", "1\n1000.1\n2e3\n-1000.5\n7\n0\n",
       constante("100") + nuevo_valor + fuera_de_limites + nuevo_valor + fuera_de_limites + nuevo_valor +
           fuera_de_limites + nuevo_valor + constante("7") + periodo_constante("7") + constante("7") +
           periodo_constante("7")},
      {"un valor ilegible vale 0", "1\nabc\n0\n",
       constante("100") + nuevo_valor + constante("0") + periodo_constante("0") + constante("0") +
           periodo_constante("0")},
      {"fin de la entrada en el valor no guarda nada", "1\n2000\n",
       constante("100") + nuevo_valor + fuera_de_limites + nuevo_valor + periodo_constante("100") +
           constante("100") + periodo_constante("100")},
      {"una opcion ilegible sale y descarta la linea", "x 1\n1\n5\n0\n",
       constante("100") + periodo_constante("100") + constante("100") + nuevo_valor + constante("5") +
           periodo_constante("5")},
      {"una opcion negativa u otra muestra otra vez", "-1\n2\n0\n",
       constante("100") + constante("100") + constante("100") + periodo_constante("100") + constante("100") +
           periodo_constante("100")},
      {"una opcion negativa que daria 1 al envolver muestra otra vez", "-4294967295\n-99999999999999\n0\n",
       constante("100") + constante("100") + constante("100") + periodo_constante("100") + constante("100") +
           periodo_constante("100")},
  };
  for (const Caso& c : casos) comprueba("pantalla_constante", c);
}

// ---------------------------------------------------------- Combinacion

std::string combinacion(const std::string& a, const std::string& b) {
  return "\n\n-------- PROPIEDADES DE LA COMBINACION LINEAL -----------------------\n\n\t\ta:\t" + a +
         "\n\t\tb:\t" + b + "\n\n\t1) Modificar valor a\n\t2) Modificar valor b\n\n\t0) Salir" + raya +
         "\n\n\n\nSeleccione opción -> ";
}
const std::string nuevo_a = "\n\nIntroduzca nuevo valor a -> ";
const std::string nuevo_b = "\n\nIntroduzca nuevo valor b -> ";

// The screen is opened a second time with the input used up, so every transcript ends with one
// more copy showing the weights that were kept. There are no limits here: 1e39 does not fit a
// float and becomes the largest one, printed as 3.40282e+38. In the last case "-1e39" has no
// newline after it, so reading it also reaches the end of the input, yet it must count as a value,
// unlike an empty answer.
TEST(ModelsPantallaCombinacion, ModificarPesos) {
  const Caso casos[] = {
      {"a y b sin comprobar", "1\n0.5\n2\n-3\n3\n0\n",
       combinacion("1", "1") + nuevo_a + combinacion("0.5", "1") + nuevo_b + combinacion("0.5", "-3") +
           combinacion("0.5", "-3") + combinacion("0.5", "-3")},
      {"ilegible vale 0, fuera de rango el mayor float", "2\nabc\n1\n1e39\n0\n",
       combinacion("1", "1") + nuevo_b + combinacion("1", "0") + nuevo_a + combinacion("3.40282e+38", "0") +
           combinacion("3.40282e+38", "0")},
      {"fin de la entrada en el valor no guarda nada", "1\n",
       combinacion("1", "1") + nuevo_a + combinacion("1", "1")},
      {"fuera de rango justo al final de la entrada es un valor", "1\n-1e39",
       combinacion("1", "1") + nuevo_a + combinacion("-3.40282e+38", "1") + combinacion("-3.40282e+38", "1")},
  };
  for (const Caso& c : casos) comprueba("pantalla_combinacion", c);
}

// ------------------------------------------------------------ Periodica

struct Ajustes {
  // The defaults are the settings the fixture starts with, so a case changes only the fields its
  // answers touch.
  std::string funcion = "Triangular";
  std::string ascendente = "300", descendente = "300";
  std::string superior = "0.4", inferior = "-0.4";
};

// Common top of the editable and the refused screen; the two differ only in what stands between
// these settings and pie.
std::string ajustes(const Ajustes& a) {
  return "\n\n-------- PROPIEDADES DEL GENERADOR DE FUNCIONES ---------------------\n\n"
         "\t\tTipo de función: " +
         a.funcion + "\n\t\tCuenta ascendente:\t" + a.ascendente + "\n\t\tCuenta descendente:\t" + a.descendente +
         "\n\t\tValor superior:\t" + a.superior + "\n\t\tValor inferior:\t" + a.inferior;
}
const std::string pie = "\n\n\t0) Salir" + raya + "\nSeleccione opción -> ";
std::string editable(const Ajustes& a = {}) {
  return ajustes(a) +
         "\n\n\t1) Modificar forma de onda\n\t2) Modificar cuenta ascendente\n\t3) Modificar cuenta descendente"
         "\n\t4) Modificar valor superior\n\t5) Modificar valor inferior" +
         pie;
}
// The settings shown are the requested ones, even while the device has not yet taken them: after
// choosing form 2 this screen already reads "Cuadrada inversa".
std::string rechazada(const Ajustes& a = {}) {
  return ajustes(a) +
         "\n\nLos valores no son modificables en este momento, hasta que los procese el dispositivo."
         "\nSi el dispositivo está parado/pausado hay que iniciarlo para hacer efectivos los cambios"
         "\nPulse cualquier valor que no sea 0 para actualizar esta pantalla o 0 para salir." +
         pie;
}
// What the fixture prints after a period: the sample it offered.
std::string periodo(const char* muestra) { return std::string("\n[periodo ") + muestra + "]\n"; }
// The prompt says "Cuadrada invertida" where the settings line says "Cuadrada inversa"; the
// comparison is exact, so both wordings must stay as they are.
const std::string nueva_forma =
    "\n\nIntroduzca nuevo tipo de funcion (0=Triangular, 1=Cuadrada, 2=Cuadrada invertida) -> ";
const std::string nueva_ascendente = "\n\nIntroduzca nuevo conteo ascendente -> ";
const std::string nueva_descendente = "\n\nIntroduzca nuevo conteo descendente -> ";
const std::string nuevo_superior = "\n\nIntroduzca nuevo valor superior -> ";
const std::string nuevo_inferior = "\n\nIntroduzca nuevo valor inferior -> ";
const std::string cuenta_cero = "\nLa cuenta no puede ser 0\n";

Ajustes con_funcion(const char* f) {
  Ajustes a;
  a.funcion = f;
  return a;
}

// The fixture shows the screen once before starting the device, then again and
// again while it runs, one period ("[periodo v]", v the sample offered) between
// two screens; at the end of the answers it shows a last screen with what they left.
TEST(ModelsPantallaPeriodica, CambiosPendientes) {
  const Ajustes ci = con_funcion("Cuadrada inversa");
  Ajustes desc150;
  desc150.descendente = "150";
  Ajustes inf04;
  inf04.inferior = "0.4";
  Ajustes iguales;
  iguales.superior = "-0.4";
  // An accepted change turns the next screen into the refused one until 0 leaves it and a period
  // runs; a rejected value leaves the screen editable. In the waveform case 7 and 3 are rejected,
  // 2 is accepted, 9 merely redraws, and the sample after the period is 0.4 instead of the initial
  // -0.4, which shows the new form in use. The bounds may be equal: lower 0.4 against upper 0.4
  // passes, while lower 1 does not.
  const Caso casos[] = {
      {"parada no se edita", "3\n0\n", rechazada() + rechazada() + editable() + editable()},
      {"forma de onda: pendiente hasta el siguiente periodo", "0\n1\n7\n1\n3\n1\n2\n9\n0\n",
       rechazada() + editable() + nueva_forma + "\nTipo de funcion no permitido\n" + editable() + nueva_forma +
           "\nTipo de funcion no permitido\n" + editable() + nueva_forma + rechazada(ci) + rechazada(ci) +
           periodo("0.4") + editable(ci) + editable(ci)},
      {"una cuenta de 0, tecleada o ilegible, se rechaza", "0\n2\n0\n2\nabc\n3\n150\n0\n",
       rechazada() + editable() + nueva_ascendente + cuenta_cero + editable() + nueva_ascendente + cuenta_cero +
           editable() + nueva_descendente + rechazada(desc150) + periodo("-0.4") + editable(desc150) +
           editable(desc150)},
      {"valores superior e inferior", "0\n4\n-1\n5\n1\n5\n0.4\n0\n",
       rechazada() + editable() + nuevo_superior + "\nEl valor superior no puede ser menor al valor inferior\n" +
           editable() + nuevo_inferior + "\nEl valor inferior no puede ser mayor al valor superior\n" +
           editable() + nuevo_inferior + rechazada(inf04) + periodo("0.4") + editable(inf04) + editable(inf04)},
      {"un valor superior igual al inferior se acepta", "0\n4\n-0.4\n0\n",
       rechazada() + editable() + nuevo_superior + rechazada(iguales) + periodo("-0.4") + editable(iguales) +
           editable(iguales)},
      {"fin de la entrada en un valor no guarda ni levanta nada", "0\n4\n",
       rechazada() + editable() + nuevo_superior + editable()},
      {"una opcion negativa muestra otra vez, una ilegible sale", "0\n-1\nx\n",
       rechazada() + editable() + editable() + periodo("-0.4") + editable() + editable()},
  };
  for (const Caso& c : casos) comprueba("pantalla_periodica", c);
}

// ------------------------------------------------------------ Aleatorio

struct Limites {
  // The range is the upper bound less the lower, 0.81 - 0.79 = 0.02, but it is separate text: a
  // case that changes a bound must give the matching range too.
  std::string inferior = "0.79", superior = "0.81", rango = "0.02";
};

std::string limites(const Limites& l) {
  return "\n\n-------- PROPIEDADES DEL GENERADOR ALEATORIO ------------------------\n\n\t\tInferior:\t" +
         l.inferior + "\n\t\tSuperior:\t" + l.superior + "\n\t\tRango:\t" + l.rango;
}
std::string editable_aleatorio(const Limites& l = {}) {
  return limites(l) + "\n\n\t1) Modificar valor inferior\n\t2) Modificar valor superior" + pie;
}
std::string rechazada_aleatorio(const Limites& l = {}) {
  return limites(l) +
         "\n\nLos valores no son modificables en este momento, hasta que los procese el dispositivo."
         "\nSi el dispositivo está parado/pausado hay que iniciarlo para hacer efectivos los cambios"
         "\nPulse cualquier valor que no sea 0 para actualizar esta pantalla o 0 para salir." +
         pie;
}
// What the fixture prints after its n-th period: the n-th integer of the sequence
// of seeds 419, 577, 129, 899 and modulus 1002, scaled into the bounds then in force.
std::string periodo_aleatorio(int n, float inferior, float rango) {
  // n counts from 1 and must not pass 4, the length of the table. The sum is done in double and
  // narrowed to float before printing: for n = 2, lower -10 and range 20, 893 / 1001 * 20 - 10
  // gives about 7.84216.
  const unsigned enteros[] = {316, 893, 20, 919};
  std::ostringstream s;
  s << "\n[periodo " << static_cast<float>(enteros[n - 1] / 1001.0 * rango + inferior) << "]\n";
  return s.str();
}
// Subtracting the two floats keeps their rounding, which the literal 0.02f need not share.
const float rango_inicial = 0.81f - 0.79f;
const std::string inferior_mayor = "\nEl valor inferior no puede ser mayor que el superior actual\n";
const std::string superior_menor = "\nEl valor superior no puede ser menor que el inferior actual\n";

// The same fixture pattern as the road profile: one screen before starting, then
// screens with one period ("[periodo v]", v the value offered) after each one
// left, a last one at the end. A change is adopted in the period that follows it.
TEST(ModelsPantallaAleatorio, CambiosPendientes) {
  const Limites iguales{"0.81", "0.81", "0"};
  // The range prints the same as the upper bound because taking 0.79 from the largest float
  // changes nothing at that size.
  const Limites enorme{"0.79", "3.40282e+38", "3.40282e+38"};
  const Limites desde_cero{"0", "0.81", "0.81"};
  const Limites solo_inferior{"-10", "0.81", "10.81"}, los_dos{"-10", "10", "20"};
  // The sample after a period tells which bounds were in force: with both at 0.81 the range is 0
  // and it must be 0.81 whatever the integer. An unreadable answer counts as 0, so it is refused
  // as an upper bound, being below 0.79, but accepted as a lower one. Changing both bounds takes
  // two periods, since the first change locks the screen, and so the second sample uses the second
  // integer of the sequence.
  const Caso casos[] = {
      {"parada no se edita", "1\n0\n",
       rechazada_aleatorio() + rechazada_aleatorio() + editable_aleatorio() + editable_aleatorio()},
      {"inferior por encima del superior no, igual si", "0\n1\n0.9\n1\n0.81\n9\n0\n",
       rechazada_aleatorio() + editable_aleatorio() + nuevo_inferior + inferior_mayor + editable_aleatorio() +
           nuevo_inferior + rechazada_aleatorio(iguales) + rechazada_aleatorio(iguales) +
           periodo_aleatorio(1, 0.81f, 0) + editable_aleatorio(iguales) + editable_aleatorio(iguales)},
      {"superior por debajo del inferior no, fuera de rango el mayor float", "0\n2\n0.7\n2\n1e39\n0\n",
       rechazada_aleatorio() + editable_aleatorio() + nuevo_superior + superior_menor + editable_aleatorio() +
           nuevo_superior + rechazada_aleatorio(enorme) +
           periodo_aleatorio(1, 0.79f, std::numeric_limits<float>::max() - 0.79f) + editable_aleatorio(enorme) +
           editable_aleatorio(enorme)},
      {"un valor ilegible vale 0 y se compara como cualquier otro", "0\n2\nabc\n1\nxyz\n0\n",
       rechazada_aleatorio() + editable_aleatorio() + nuevo_superior + superior_menor + editable_aleatorio() +
           nuevo_inferior + rechazada_aleatorio(desde_cero) + periodo_aleatorio(1, 0, 0.81f) +
           editable_aleatorio(desde_cero) + editable_aleatorio(desde_cero)},
      {"los dos limites, uno en cada periodo", "0\n1\n-10\n0\n2\n10\n0\n",
       rechazada_aleatorio() + editable_aleatorio() + nuevo_inferior + rechazada_aleatorio(solo_inferior) +
           periodo_aleatorio(1, -10, 0.81f + 10) + editable_aleatorio(solo_inferior) + nuevo_superior +
           rechazada_aleatorio(los_dos) + periodo_aleatorio(2, -10, 20) + editable_aleatorio(los_dos) +
           editable_aleatorio(los_dos)},
      {"fin de la entrada en un valor no guarda ni levanta nada", "0\n1\n",
       rechazada_aleatorio() + editable_aleatorio() + nuevo_inferior + editable_aleatorio()},
      {"una opcion negativa u otra muestra otra vez, una ilegible sale", "0\n-1\n3\nx\n",
       rechazada_aleatorio() + editable_aleatorio() + editable_aleatorio() + editable_aleatorio() +
           periodo_aleatorio(1, 0.79f, rango_inicial) + editable_aleatorio() + editable_aleatorio()},
  };
  // Every expected transcript opens with the initial bounds, so no case may rely on what an
  // earlier one changed.
  for (const Caso& c : casos) comprueba("pantalla_aleatorio", c);
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "apoyo/hilos.h"
#include "apoyo/programa.h"

namespace {

const std::string consola = fixture("control_consola");

std::string pantalla_pid(const std::string& P, const std::string& I, const std::string& D, bool editable) {
  std::string s = "\n\n-------- PROPIEDADES DEL CONTROLADOR PID ----------------------------\n\n\t\tP:\t" + P +
                  "\n\t\tI:\t" + I + "\n\t\tD:\t" + D;
  if (editable)
    s += "\n\n\t1) Modificar valor P\n\t2) Modificar valor I\n\t3) Modificar valor D";
  else
    s += "\n\nLos valores no son modificables en este momento, hasta que los procese el dispositivo."
         "\nSi el dispositivo está parado/pausado hay que iniciarlo para hacer efectivos los cambios"
         "\nPulse cualquier valor que no sea 0 para actualizar esta pantalla o 0 para salir.";
  return s + "\n\n\t0) Salir\n\n---------------------------------------------------------------------\n" +
         "\nSeleccione opción -> ";
}

// Redraws a screen until it holds texto, with a generous bound.
bool redibuja_hasta(Programa& p, const std::string& respuesta, const char* indicador, const std::string& texto) {
  return espera([&] { return p.responde(respuesta, indicador).find(texto) != std::string::npos; },
                std::chrono::milliseconds(10));
}

const std::string nueva_P = "\n\nIntroduzca nuevo valor P -> ";
const std::string nueva_I = "\n\nIntroduzca nuevo valor I -> ";
const std::string nueva_D = "\n\nIntroduzca nuevo valor D -> ";
std::string paso(const char* salida) { return std::string("\n[paso ") + salida + "]\n"; }

}  // namespace

// The fixture shows the screen once before starting the PID, then again and again
// while it runs, one step of the law on an error of 100 ("[paso u]") after each
// screen is left; at the end of the answers a last screen shows what they left.
TEST(ControlPantallaPID, CambiosPendientes) {
  const std::string inicial = pantalla_pid("1", "1.5", "0", true);
  const std::string I = pantalla_pid("1", "0.75", "0", true), I_pendiente = pantalla_pid("1", "0.75", "0", false);
  const std::string P0 = pantalla_pid("0", "1.5", "0", true), P0_pendiente = pantalla_pid("0", "1.5", "0", false);
  struct Caso {
    const char* nombre;
    std::string entrada, salida;
  } casos[] = {
      {"parado no se edita", "3\n0\n",
       pantalla_pid("1", "1.5", "0", false) + pantalla_pid("1", "1.5", "0", false) + inicial + inicial},
      // q0 1.0075 and q1 -0.9925 from the next step on: 100.75, then 1.5 more a step.
      {"un cambio queda pendiente hasta el paso que lo adopta", "0\n2\n0.75\n9\n0\n0\n",
       pantalla_pid("1", "1.5", "0", false) + inicial + nueva_I + I_pendiente + I_pendiente + paso("100.75") + I +
           paso("102.25") + I + I},
      {"una ganancia ilegible vale 0", "0\n1\nabc\n0\n",
       pantalla_pid("1", "1.5", "0", false) + inicial + nueva_P + P0_pendiente + paso("1.5") + P0 + P0},
      {"fin de la entrada en una ganancia no guarda ni levanta nada", "0\n3\n",
       pantalla_pid("1", "1.5", "0", false) + inicial + nueva_D + inicial},
      {"una opcion negativa muestra otra vez, una ilegible sale", "0\n-1\nx\n",
       pantalla_pid("1", "1.5", "0", false) + inicial + inicial + paso("101.5") + inicial + inicial},
  };
  for (const Caso& c : casos) {
    const Resultado r = ejecuta(fixture("pantalla_pid"), c.entrada);
    EXPECT_EQ(r.estado, 0) << c.nombre;
    EXPECT_EQ(r.salida, c.salida) << c.nombre;
    EXPECT_EQ(r.errores, "") << c.nombre;
  }
}

// Before a start the gains are shown but not offered: any number redraws, 0 and
// an unreadable answer leave.
TEST(ControlConsola, PantallaPIDSinArrancar) {
  const Resultado r = ejecuta(consola, "1\n1\n5\n0\n1\nxyz\n0\n0\n");
  EXPECT_EQ(r.estado, 0);
  const std::string rechazo = pantalla_pid("1", "1.5", "0", false);
  const std::string menu = "\n\nMENU DE DISPOSITIVO ------------ ID=1101";
  EXPECT_NE(r.salida.find(rechazo + rechazo + menu), std::string::npos) << r.salida;
  const std::size_t segunda = r.salida.find(rechazo + menu);
  EXPECT_NE(r.salida.find(rechazo + menu, segunda + 1), std::string::npos) << "unreadable answer leaves";
  EXPECT_NE(r.salida.find("\nSalida de la prueba\n"), std::string::npos);
}

// A change shows as pending until the running controller's next step adopts it;
// an unreadable gain is stored as 0.
TEST(ControlConsola, EdicionDeGananciasEnMarcha) {
  const Puesto puesto;
  Programa p(consola, puesto);
  ASSERT_TRUE(p.espera(indicador_general));
  p.responde("1\n", indicador_dispositivo);
  EXPECT_NE(p.responde("3\n", indicador_dispositivo).find("Iniciando > ID1101\n"), std::string::npos);
  EXPECT_NE(p.responde("1\n", indicador_pantalla).find(pantalla_pid("1", "1.5", "0", true)), std::string::npos);
  p.responde("2\n", "\n\nIntroduzca nuevo valor I -> ");
  const std::string tras_cambio = p.responde("0.75\n", indicador_pantalla);
  EXPECT_TRUE(tras_cambio == pantalla_pid("1", "0.75", "0", false) ||
              tras_cambio == pantalla_pid("1", "0.75", "0", true))
      << tras_cambio;
  EXPECT_TRUE(redibuja_hasta(p, "9\n", indicador_pantalla, pantalla_pid("1", "0.75", "0", true)));
  p.responde("1\n", "\n\nIntroduzca nuevo valor P -> ");
  EXPECT_NE(p.responde("abc\n", indicador_pantalla).find("\t\tP:\t0\n"), std::string::npos);
  EXPECT_TRUE(redibuja_hasta(p, "9\n", indicador_pantalla, pantalla_pid("0", "0.75", "0", true)));
  p.responde("0\n", indicador_dispositivo);
  p.responde("0\n", indicador_general);
  p.responde("0\n", "Salida de la prueba\n");
  EXPECT_EQ(p.termina(), 0);
}

// End of input at a gain prompt stores nothing and leaves the screen at once,
// without drawing it again.
TEST(ControlConsola, FinDeEntradaEnUnaGanancia) {
  const Resultado r = ejecuta(consola, "1\n3\n1\n1\n");
  EXPECT_EQ(r.estado, 0);
  const std::string tras = "\n\nIntroduzca nuevo valor P -> \n\nMENU DE DISPOSITIVO ------------ ID=1101";
  EXPECT_NE(r.salida.find(tras), std::string::npos) << r.salida;
}

// Start all starts the controller before the watchdog: its entry stays supervised.
TEST(ControlConsola, WatchdogConTodoArrancado) {
  const Puesto puesto;
  Programa p(consola, puesto);
  ASSERT_TRUE(p.espera(indicador_general));
  p.responde(std::to_string(p.comando("Iniciar todos")) + "\n", indicador_general);
  p.responde("2\n", indicador_dispositivo);
  std::string pantalla = p.responde("1\n", indicador_dispositivo);
  const std::string antes =
      "\n\n-------- PROPIEDADES DEL WATCHDOG -----------------------------------\n\n"
      "Controlador\tid\tDetener\tfmuestreo\tconteo\tmax.conteo\talarma\terr\tstatus\n\n"
      "1\t1101\t\tSI\t50\t";
  const std::string despues =
      "\t20\tNO\t0\tOK\n\n---------------------------------------------------------------------\n\nMENU DE DISPOSITIVO";
  ASSERT_EQ(pantalla.compare(0, antes.size(), antes), 0) << pantalla;
  // The count is 0 or 1 on an idle machine; only a stalled one would show more.
  const std::size_t fin_conteo = pantalla.find_first_not_of("0123456789", antes.size());
  EXPECT_GT(fin_conteo, antes.size()) << pantalla;
  EXPECT_EQ(pantalla.compare(fin_conteo, despues.size(), despues), 0) << pantalla;
  p.responde("0\n", indicador_general);
  p.responde("0\n", "Salida de la prueba\n");
  EXPECT_EQ(p.termina(), 0);
}

// A controller never started, or paused while the watchdog counts, is stopped for
// good after 21 silent passes; the console then shows it unstartable and exits.
TEST(ControlConsola, WatchdogDetieneAlControladorCallado) {
  struct Respuesta {
    const char* respuesta;
    const char* indicador;  // the prompt this answer leads to
  };
  const Respuesta iniciar_todos = {nullptr, indicador_general};
  struct Caso {
    std::vector<Respuesta> preparacion;  // answers that leave the watchdog's device menu open
    const char* fila;
  } casos[] = {
      // only the watchdog started
      {{{"2\n", indicador_dispositivo}, {"3\n", indicador_dispositivo}},
       "1\t1101\t\tSI\t50\t21\t20\tSI\t-1\tDETENIDO\n"},
      // controller paused
      {{iniciar_todos,
        {"1\n", indicador_dispositivo},
        {"4\n", indicador_dispositivo},
        {"0\n", indicador_general},
        {"2\n", indicador_dispositivo}},
       "1\t1101\t\tSI\t50\t21\t20\tSI\t0\tDETENIDO\n"},
  };
  for (const Caso& c : casos) {
    const Puesto puesto;
    Programa p(consola, puesto);
    ASSERT_TRUE(p.espera(indicador_general));
    for (const Respuesta& r : c.preparacion) {
      const std::string respuesta = r.respuesta ? r.respuesta : std::to_string(p.comando("Iniciar todos")) + "\n";
      p.responde(respuesta, r.indicador);
    }
    EXPECT_TRUE(redibuja_hasta(p, "1\n", indicador_dispositivo, "DETENIDO")) << p.salida();
    EXPECT_NE(p.responde("1\n", indicador_dispositivo).find(c.fila), std::string::npos) << c.fila;
    const std::string menu = p.responde("0\n", indicador_general);
    EXPECT_NE(menu.find("  1)\t1101\t50\t\tNO NO NO NO\t"), std::string::npos) << menu;
    EXPECT_NE(menu.find("  2)\t5101\t20\t\tSI SI NO SI\t"), std::string::npos) << menu;
    EXPECT_NE(p.responde("0\n", "Salida de la prueba\n").find("\n\nDeteniendo hilos... OK"), std::string::npos);
    EXPECT_EQ(p.termina(), 0);
  }
}

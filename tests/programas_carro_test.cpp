#include <gtest/gtest.h>
#include <signal.h>
#include <sys/msg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "apoyo/hilos.h"
#include "apoyo/pantallas.h"
#include "apoyo/programa.h"

// The cart loop as a user runs it: sim_carro and reg_carro in two "terminals" sharing
// one working directory, and the data file that sim_carro leaves there.
namespace {

const std::string sim_carro = programa("sim_carro");
const std::string reg_carro = programa("reg_carro");
const int id_bus = 3501;
const std::string archivo_datos = "/PLANTA_ID8501.dat";
const unsigned opcion_grabador = 7;     // in sim_carro's general menu
const unsigned opcion_controlador = 5;  // in reg_carro's
const unsigned opcion_bus_control = 9;
const unsigned opcion_conector_planta = 4;   // sim_carro's conector car_dis
const unsigned opcion_conector_control = 1;  // reg_carro's conector control-carro
const unsigned opcion_bus_planta = 6;
const std::string enlace_caido = "Cabec.Recibida:\t\t\tNO";
const auto sondeo = std::chrono::milliseconds(100);

// Under the sanitizers and parallel load the cart may take minutes to reach its
// detector and wait out its count there.
const auto minutos = std::chrono::seconds(240);

// The states the rows of the data file go through, one per run of equal rows: the
// right detector ("R" set, "." clear) and the voltage handed to the cart.
std::vector<std::string> etapas(const Datos& datos) {
  const int derecha = datos.columna("detector_derecha");
  const int voltaje = datos.columna("Voltaje");
  std::vector<std::string> etapas;
  for (const std::vector<std::string>& fila : datos.filas) {
    const std::string etapa = (fila.at(derecha) == "1" ? "R" : ".") + fila.at(voltaje);
    if (etapas.empty() || etapa != etapas.back()) etapas.push_back(etapa);
  }
  return etapas;
}

// The trip to the right detector and the wait there, stage by stage; the optional
// stages may fall between two samples or come after the plant has stopped.
struct Etapa {
  const char* etapa;
  bool obligatoria;
} const trayecto[] = {
    {".0", false},    // at rest until the link is up
    {".-0", false},   // no magnitude yet: the controller drives at -0
    {".60", true},    // driven right
    {"R60", false},   // on the detector, before the controller has seen it
    {"R0", true},     // the wait
    {"R-0", false},   // the reversal
    {"R-60", false},  // driven left, still on the detector
    {".-60", false},  // off it
};

bool sigue_el_trayecto(const std::vector<std::string>& etapas) {
  std::size_t i = 0;
  for (const Etapa& e : trayecto) {
    if (i < etapas.size() && etapas[i] == e.etapa)
      ++i;
    else if (e.obligatoria)
      return false;
  }
  return i == etapas.size();
}

// Both ends exchange: each discretizer has handed its device a second's worth of records
// more than it had when asked.
void intercambian(Programa& planta, Programa& control) {
  ASSERT_TRUE(espera_texto(planta, opcion_bus_planta, enlace_activo));
  ASSERT_TRUE(espera_texto(control, opcion_bus_control, enlace_activo));
  for (auto [p, opcion] : {std::pair<Programa*, unsigned>{&planta, opcion_conector_planta},
                           std::pair<Programa*, unsigned>{&control, opcion_conector_control}}) {
    const long long antes = numero(muestra(*p, opcion), escrituras, 1);
    ASSERT_TRUE(espera_numero(*p, opcion, escrituras, 1, antes + 50));
  }
}

// The rows of a run in which the controller drove the cart, either way.
std::size_t filas_a_60_voltios(const Datos& datos) {
  const int voltaje = datos.columna("Voltaje");
  return std::count_if(datos.filas.begin(), datos.filas.end(), [&](const std::vector<std::string>& fila) {
    return fila.at(voltaje) == "60" || fila.at(voltaje) == "-60";
  });
}

}  // namespace

TEST(ProgramasCarro, SinRegCarroElCarroQuedaEnReposo) {
  Puesto puesto({id_bus});
  Programa planta(sim_carro, puesto);
  ASSERT_TRUE(planta.espera(indicador_general));
  inicia_todos(planta);

  // The recorder's screen counts the rows of the run under way.
  planta.responde(std::to_string(opcion_grabador) + "\n", indicador_dispositivo);
  EXPECT_TRUE(espera(
      [&] { return numero(planta.responde("1\n", indicador_dispositivo), "Filas creadas: ") >= 20; },
      sondeo));
  planta.responde("0\n", indicador_general);
  EXPECT_TRUE(sale(planta, "PLANTA"));
  EXPECT_EQ(planta.termina(), 0);
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});  // no link: the queue goes with the process
  EXPECT_EQ(planta.errores(), "");

  const Datos datos = lee_datos(puesto.ruta() + archivo_datos);
  EXPECT_EQ(datos.cabecera, (std::vector<std::string>{
                                "# PLANTA_ID8501.dat",
                                "#Tiempo\t\tPosición\t\tVelocidad\t\tIntensidad\t\tdetector_derecha\t\t"
                                "detector_izquierda\t\tAlarma\t\tVoltaje\t\tRozamiento"}));
  ASSERT_GE(datos.filas.size(), 20u);
  for (const std::vector<std::string>& fila : datos.filas) {
    ASSERT_EQ(fila.size(), 9u);
    // No voltage ever reaches the cart, which stays at 0 at rest, off both detectors.
    EXPECT_EQ(std::vector<std::string>(fila.begin() + 1, fila.begin() + 8),
              std::vector<std::string>(7, "0"));
    // The friction is drawn between its bounds (0 before its first value arrives).
    const double rozamiento = std::stod(fila[8]);
    EXPECT_TRUE(rozamiento == 0.0 || (rozamiento >= 0.9 && rozamiento <= 2.5)) << fila[8];
  }
}

TEST(ProgramasCarro, ElCarroLlegaAlDetectorDerechoEsperaYVuelveYElLazoSeCierraEnOrden) {
  Par par(sim_carro, reg_carro, id_bus);
  ASSERT_TRUE(par.inicia());
  // The cart's shape, crossed on the bus, with a window of two; the watchdog stops the
  // controller after 20 of its periods without a heartbeat; the wait is 500 periods.
  EXPECT_TRUE(contiene(muestra(par.planta, 5), parametros_discretizador(4501, -4, 2, 4, 16)));
  EXPECT_TRUE(contiene(muestra(par.control, 4), parametros_discretizador(4501, 4, 2, 16, 4)));
  EXPECT_EQ(supervisado(muestra(par.control, 6), 1), "1\t1501\t\tSI\t50\t\t20\tNO\t0\tOK");
  EXPECT_TRUE(contiene(muestra_con_menu(par.control, 8), "\n\t\tValor:\t\t500\n"));

  // The controller's screen, shown again by any option but 0 and 1, tells the count of
  // the wait under way and the direction; the direction turns left once the wait at
  // the right detector is over.
  par.control.responde(std::to_string(opcion_controlador) + "\n", indicador_dispositivo);
  par.control.responde("1\n", indicador_pantalla);
  long long mayor_conteo = 0;
  EXPECT_TRUE(espera(
      [&] {
        const std::string pantalla = par.control.responde("2\n", indicador_pantalla);
        mayor_conteo = std::max(mayor_conteo, numero(pantalla, "Conteo carro (si llegó a un detector):\t"));
        return pantalla.find("Sentido:\tIZQUIERDA") != std::string::npos;
      },
      sondeo, minutos));
  // A wait of the set count, 500 periods, seen in polls a few periods apart.
  EXPECT_GT(mayor_conteo, 250);
  EXPECT_LE(mayor_conteo, 500);

  // The plant leaves first, before the cart can reach the left detector: it closes the
  // link and leaves the queue to the controller, which drops back to the handshake and,
  // leaving, removes the queue.
  par.control.responde("0\n", indicador_dispositivo);
  par.control.responde("0\n", indicador_general);
  sale_escalonado(par.planta, "PLANTA", par.control, "CONTROL", opcion_bus_control, par.puesto, id_bus);
  EXPECT_EQ(par.planta.errores() + par.control.errores(), "");

  // The voltage the cart was given, and the right detector, sample by sample.
  const Datos datos = lee_datos(par.puesto.ruta() + archivo_datos);
  ASSERT_GE(datos.columna("detector_derecha"), 0);
  ASSERT_GE(datos.columna("Voltaje"), 0);
  const std::vector<std::string> recorrido = etapas(datos);
  EXPECT_TRUE(sigue_el_trayecto(recorrido)) << testing::PrintToString(recorrido);
  // The right detector is set from the position 0.15 on (printed to 6 digits: the rows
  // right at it may go either way).
  const int posicion = datos.columna("Posición"), derecha = datos.columna("detector_derecha");
  ASSERT_GE(posicion, 0);
  unsigned en_el_detector = 0;
  for (const std::vector<std::string>& fila : datos.filas) {
    const double x = std::stod(fila.at(posicion));
    if (std::abs(x - 0.15) < 1e-5) continue;
    EXPECT_EQ(fila.at(derecha), x > 0.15 ? "1" : "0") << "position " << fila.at(posicion);
    en_el_detector += x > 0.15;
  }
  EXPECT_GT(en_el_detector, 0u);
}

// Ctrl-C on either end of a linked pair: that end leaves as after the answer 0, closing its
// link, so the end that stays drops back to the handshake; started again in the same
// directory, the end links with it and the cart is driven again.
TEST(ProgramasCarro, UnExtremoInterrumpidoConCtrlCVuelveAEnlazarAlArrancarDeNuevo) {
  for (const bool planta_interrumpida : {true, false}) {
    SCOPED_TRACE(planta_interrumpida ? "la planta" : "el controlador");
    Puesto puesto({id_bus});
    auto planta = std::make_unique<Programa>(sim_carro, puesto);
    auto control = std::make_unique<Programa>(reg_carro, puesto);
    ASSERT_TRUE(inicia_par(*planta, *control));
    intercambian(*planta, *control);

    std::unique_ptr<Programa>& interrumpido = planta_interrumpida ? planta : control;
    Programa& queda = planta_interrumpida ? *control : *planta;
    const char* proceso = planta_interrumpida ? "PLANTA" : "CONTROL";
    EXPECT_EQ(interrumpido->recibe_senal(SIGINT, cierre(proceso)), cierre(proceso));
    EXPECT_EQ(interrumpido->termina(), 0);
    EXPECT_EQ(interrumpido->errores(), "");
    EXPECT_TRUE(espera_texto(queda, planta_interrumpida ? opcion_bus_control : opcion_bus_planta, enlace_caido));

    interrumpido = std::make_unique<Programa>(planta_interrumpida ? sim_carro : reg_carro, puesto);
    ASSERT_TRUE(interrumpido->espera(indicador_general));
    inicia_todos(*interrumpido);
    intercambian(*planta, *control);
    sale_escalonado(*planta, "PLANTA", *control, "CONTROL", opcion_bus_control, puesto, id_bus);
    EXPECT_EQ(planta->errores() + control->errores(), "");
    EXPECT_GT(filas_a_60_voltios(lee_datos(puesto.ruta() + archivo_datos)), 0u);
  }
}

// A crashed run's leftovers: the pair linked, the plant killed, a new plant run alone under
// the stuck controller until its header is out, then both killed. Their messages stay in
// the queue, but a fresh pair takes none of them for its peer's: it links and drives the cart.
TEST(ProgramasCarro, TrasUnaCaidaUnParNuevoEnlazaYMueveElCarro) {
  Puesto puesto({id_bus});
  {
    Programa planta(sim_carro, puesto);
    Programa control(reg_carro, puesto);
    ASSERT_TRUE(inicia_par(planta, control));
    intercambian(planta, control);
    mata(planta);
    Programa otra_planta(sim_carro, puesto);
    ASSERT_TRUE(otra_planta.espera(indicador_general));
    inicia_todos(otra_planta);
    // Its header went out and the controller's data is behind it: the last sender is this plant.
    ASSERT_TRUE(espera([&] {
      msqid_ds estado;
      return msgctl(puesto.cola(id_bus), IPC_STAT, &estado) == 0 && estado.msg_lspid == otra_planta.pid();
    }));
    mata(otra_planta);
    mata(control);
  }
  msqid_ds estado;
  ASSERT_EQ(msgctl(puesto.cola(id_bus), IPC_STAT, &estado), 0);
  ASSERT_GT(estado.msg_qnum, 0u);

  Programa planta(sim_carro, puesto);
  Programa control(reg_carro, puesto);
  ASSERT_TRUE(inicia_par(planta, control));
  intercambian(planta, control);
  sale_escalonado(planta, "PLANTA", control, "CONTROL", opcion_bus_control, puesto, id_bus);
  EXPECT_EQ(planta.errores() + control.errores(), "");
  EXPECT_GT(filas_a_60_voltios(lee_datos(puesto.ruta() + archivo_datos)), 0u);
}

// Two ends of a pair started at the same moment on a crashed run's leftovers, each starting
// its devices before it has even shown its menu: whichever takes the leftovers out, neither
// takes what the other has sent, and they link, time after time.
TEST(ProgramasCarro, DosExtremosArrancadosALaVezSobreRestosEnlazan) {
  for (int vez = 0; vez < 10; ++vez) {
    SCOPED_TRACE(vez);
    Puesto puesto({id_bus});
    {
      Programa planta(sim_carro, puesto);
      ASSERT_TRUE(planta.espera(indicador_general));
      inicia_todos(planta);
      ASSERT_TRUE(espera([&] {
        msqid_ds estado;
        return msgctl(puesto.cola(id_bus), IPC_STAT, &estado) == 0 && estado.msg_qnum > 0;
      }));
      mata(planta);
    }
    // Start all, in the first menu of each.
    Programa planta(sim_carro, puesto);
    Programa control(reg_carro, puesto);
    planta.teclea("8\n");
    control.teclea("10\n");
    intercambian(planta, control);
    sale_escalonado(planta, "PLANTA", control, "CONTROL", opcion_bus_control, puesto, id_bus);
    EXPECT_EQ(planta.errores() + control.errores(), "");
  }
}

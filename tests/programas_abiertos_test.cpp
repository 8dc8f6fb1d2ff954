#include <gtest/gtest.h>
#include <sys/msg.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "apoyo/hilos.h"
#include "apoyo/pantallas.h"
#include "apoyo/programa.h"

// The programs that run without a controller process of their own kind: the two
// stand-ins for the motor hardware and the three open-loop plants, as a user runs them.
namespace {

const auto sondeo = std::chrono::milliseconds(100);

double valor(const std::vector<std::string>& fila, int columna) {
  return std::strtod(fila.at(static_cast<std::size_t>(columna)).c_str(), nullptr);
}

// From the general menu to the value prompt of a constant's screen, and back.
void abre_valor(Programa& p, unsigned opcion) {
  p.responde(std::to_string(opcion) + "\n", indicador_dispositivo);
  p.responde("1\n", indicador_pantalla);
  p.responde("1\n", "Introduzca nuevo valor constante -> ");
}

void vuelve_al_menu(Programa& p) {
  p.responde("0\n", indicador_dispositivo);
  p.responde("0\n", indicador_general);
}

// Stops a running recorder, which writes its file, and starts it again at once; then
// reads the file (still the earlier one when the run was too short to take a row).
Datos graba(Programa& p, unsigned opcion, const std::string& ruta) {
  p.responde(std::to_string(opcion) + "\n", indicador_dispositivo);
  p.responde("3\n", indicador_dispositivo);
  p.responde("3\n", indicador_dispositivo);
  p.responde("0\n", indicador_general);
  return lee_datos(ruta);
}

// The rows of a motor record from the first one that holds the given speed: every
// later one holds it too, with angle, current and alarm 0.
std::size_t filas_con_lectura_fija(const Datos& datos, double velocidad) {
  const int vel = datos.columna("Vel. angular"), pos = datos.columna("Pos. angular");
  const int intensidad = datos.columna("Intensidad"), alarma = datos.columna("Alarma");
  std::size_t i = 0;
  while (i < datos.filas.size() && valor(datos.filas[i], vel) != velocidad) ++i;
  const std::size_t desde = i;
  for (; i < datos.filas.size(); ++i) {
    const std::vector<std::string>& f = datos.filas[i];
    EXPECT_EQ(valor(f, vel), velocidad) << "row " << i;
    EXPECT_EQ(valor(f, pos), 0.0) << "row " << i;
    EXPECT_EQ(valor(f, intensidad), 0.0) << "row " << i;
    EXPECT_EQ(valor(f, alarma), 0.0) << "row " << i;
  }
  return datos.filas.size() - desde;
}

// A motor controller's record with the set point 100 and a fixed reading below it: the
// integral term only grows.
void crece_bajo_la_consigna(const Datos& datos) {
  ASSERT_FALSE(datos.filas.empty());
  const int voltaje = datos.columna("Voltaje_controlador");
  for (std::size_t i = 1; i < datos.filas.size(); ++i)
    EXPECT_GE(valor(datos.filas[i], voltaje), valor(datos.filas[i - 1], voltaje)) << "row " << i;
  EXPECT_GT(valor(datos.filas.back(), voltaje), valor(datos.filas.front(), voltaje));
  EXPECT_EQ(valor(datos.filas.back(), datos.columna("Consigna motor")), 100.0);
}

// Whether some row holds every one of the given column values.
bool hay_fila(const Datos& datos, const std::vector<std::pair<const char*, double>>& buscada) {
  for (const std::vector<std::string>& f : datos.filas) {
    bool todos = true;
    for (const auto& c : buscada) todos = todos && valor(f, datos.columna(c.first)) == c.second;
    if (todos) return true;
  }
  return false;
}

// Opens device opcion, shows the screen of its base classes and goes back.
std::string muestra_base(Programa& p, unsigned opcion) {
  p.responde(std::to_string(opcion) + "\n", indicador_dispositivo);
  const std::string pantalla = p.responde("2\n", indicador_dispositivo);
  p.responde("0\n", indicador_general);
  return pantalla;
}

const char* const cabecera_motor =
    "#Tiempo\t\tVel. angular\t\tPos. angular\t\tIntensidad\t\tAlarma\t\tVoltaje_controlador\t\tConsigna motor";

// Every queue key a program could build in the directory, whatever its bus id: a
// key keeps only the low 8 bits of the id.
std::vector<int> todas_las_claves() {
  std::vector<int> ids;
  for (int id = 1; id <= 256; ++id) ids.push_back(id);
  return ids;
}

bool alguna_cola(const Puesto& puesto) {
  for (int id : todas_las_claves())
    if (puesto.cola_existe(id)) return true;
  return false;
}

// The queue of a bus as msgctl sees it, and whether it holds a message of that type,
// asked with a zero-size receive that fails without taking the message.
msqid_ds estado_cola(const Puesto& puesto, int bus) {
  msqid_ds estado{};
  msgctl(puesto.cola(bus), IPC_STAT, &estado);
  return estado;
}

bool hay_mensaje_de_tipo(const Puesto& puesto, int bus, long tipo) {
  long buzon[2];
  return msgrcv(puesto.cola(bus), buzon, 0, tipo, IPC_NOWAIT) == -1 && errno == E2BIG;
}

}  // namespace

TEST(ProgramasHardware, ElControladorRecibeLaLecturaFijaDeSimMotorHw1) {
  Par par(programa("sim_motor_hw1"), programa("reg_motor_hw1"), 3801);
  ASSERT_TRUE(par.inicia());
  // Two seconds' worth of records (50 Hz) handed to the controller.
  EXPECT_TRUE(espera_numero(par.control, 1, escrituras, 1, 100));

  // The stand-in has the motor's side of the link: a voltage in, a motor record out. It
  // has taken voltages, although no device is attached to its port to hand them to.
  const std::string pantalla = muestra(par.planta, 1);
  EXPECT_TRUE(contiene(pantalla, parametros_discretizador(4801, -3, 2, 4, 16)));
  EXPECT_TRUE(contiene(pantalla, "\nEscribe a dispositivo:\t\tSI\nCondición de alarma:\t\tNO\n"));
  EXPECT_TRUE(contiene(muestra_base(par.planta, 1),
                       "Puerto\tesid\tAsignado\tlentrada\tlsalida\tsal\tSolo lectura\n1\t-3\t\tNO\t\t4\t16\t0\t"));

  // The plant leaves first and leaves the queue to the controller, whose link drops
  // back to the handshake; leaving then, the controller removes the queue.
  sale_escalonado(par.planta, "PLANTA", par.control, "CONTROL", 8, par.puesto, 3801);
  EXPECT_EQ(par.planta.errores() + par.control.errores(), "");

  const Datos datos = lee_datos(par.puesto.ruta() + "/CONTROL_ID8801.dat");
  ASSERT_EQ(datos.cabecera, (std::vector<std::string>{"# CONTROL_ID8801.dat", cabecera_motor}));
  EXPECT_GE(filas_con_lectura_fija(datos, -234.375), 5u);
  crece_bajo_la_consigna(datos);
}

TEST(ProgramasHardware, RegMotorHw2LeeSuLecturaFijaSinColaAlguna) {
  Puesto puesto(todas_las_claves());
  Programa p(programa("reg_motor_hw2"), puesto);
  ASSERT_TRUE(p.espera(indicador_general));
  EXPECT_FALSE(alguna_cola(puesto));
  inicia_todos(p);
  EXPECT_TRUE(espera_numero(p, 1, escrituras, 1, 50));
  // The stand-in has the controller's side of the port and no bus: nothing to answer, and
  // it never hands a record on as fresh bus data.
  EXPECT_TRUE(contiene(muestra(p, 3), parametros_discretizador(4901, 3, 1, 16, 4) +
                                          "Error del Bus:\t\t\t\t0\nCodigo de retorno del Bus:\t\t0\n"
                                          "Escribe a dispositivo:\t\tNO\nCondición de alarma:\t\tNO\n"));
  EXPECT_TRUE(contiene(muestra_con_menu(p, 4), "\n\t\tP:\t1\n\t\tI:\t1.5\n\t\tD:\t0\n"));
  EXPECT_FALSE(alguna_cola(puesto));
  EXPECT_TRUE(sale(p, "CONTROL"));
  EXPECT_EQ(p.termina(), 0);
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
  EXPECT_EQ(p.errores(), "");

  const Datos datos = lee_datos(puesto.ruta() + "/CONTROL_ID8901.dat");
  ASSERT_EQ(datos.cabecera, (std::vector<std::string>{"# CONTROL_ID8901.dat", cabecera_motor}));
  EXPECT_GE(filas_con_lectura_fija(datos, 78.125), 5u);
  crece_bajo_la_consigna(datos);
}

// The track ends at -0.15 and 0.15, its detectors at -0.1 and 0.1 (radius 0.001).
// The end stop is tested on the angle before the step, so the one record published
// from the step that crosses the end lies past it, by less than one period's travel;
// from the next period the cart is held at the end, at rest. At 10 V the motor never
// passes its unloaded speed Kt V / (R b + Kt Ke): friction only slows it, and the
// motor, overdamped, never overshoots the speed it tends to.
TEST(ProgramasAbiertos, ElCarroLlegaAlTopeYTomaElVoltajeEditado) {
  Puesto puesto({3401});
  Programa p(programa("sim_carro_abierto"), puesto);
  ASSERT_TRUE(p.espera(indicador_general));
  inicia_todos(p);
  const std::string ruta = puesto.ruta() + "/PLANTA_ID8401.dat";
  const double fin = 0.15, detector = 0.1;
  const double paso_max = 0.001 * (220.0 * 10 / (10 * 1.9 + 220 * 0.3)) * 0.002;

  // Every row read on the way: the positions past an end, the detectors, the friction
  // coefficient within its limits 0 and 0.6, and the position the first run starts from.
  std::vector<double> pasados;
  double inicial = NAN;
  auto revisa = [&](const Datos& datos) {
    const int pos = datos.columna("Posición"), der = datos.columna("detector_derecha");
    const int izq = datos.columna("detector_izquierda"), rozamiento = datos.columna("Rozamiento");
    if (std::isnan(inicial) && !datos.filas.empty()) inicial = valor(datos.filas[0], pos);
    for (const std::vector<std::string>& f : datos.filas) {
      EXPECT_GE(valor(f, rozamiento), 0.0);
      EXPECT_LE(valor(f, rozamiento), 0.6 * (1 + 5e-6));
      const double x = valor(f, pos);
      if (std::fabs(x) > fin && std::find(pasados.begin(), pasados.end(), x) == pasados.end()) pasados.push_back(x);
      // A position printed to 6 digits may round onto a detector from either side.
      if (std::fabs(std::fabs(x) - detector) < 1e-6) continue;
      EXPECT_EQ(valor(f, der), x >= detector ? 1.0 : 0.0) << "at " << f.at(static_cast<std::size_t>(pos));
      EXPECT_EQ(valor(f, izq), x <= -detector ? 1.0 : 0.0) << "at " << f.at(static_cast<std::size_t>(pos));
    }
  };
  auto graba_y_busca = [&](const std::vector<std::pair<const char*, double>>& buscada) {
    const Datos datos = graba(p, 9, ruta);
    revisa(datos);
    return hay_fila(datos, buscada);
  };
  // The trip takes about 10 s of the cart's own periods, which fall behind under load.
  EXPECT_TRUE(espera([&] { return graba_y_busca({{"Posición", fin}, {"Velocidad", 0.0}, {"Voltaje", 10.0}}); },
                     sondeo, std::chrono::seconds(120)));
  // A negative voltage releases the stop.
  abre_valor(p, 1);
  EXPECT_NE(p.responde("-20\n", indicador_pantalla).find("\t\tValor:\t\t-20\n"), std::string::npos);
  vuelve_al_menu(p);
  EXPECT_TRUE(espera([&] { return graba_y_busca({{"Voltaje", -20.0}, {"detector_derecha", 0.0}}); }, sondeo));

  EXPECT_TRUE(sale(p, "PLANTA"));
  EXPECT_EQ(p.termina(), 0);
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
  EXPECT_EQ(p.errores(), "");
  const Datos datos = lee_datos(ruta);
  EXPECT_EQ(datos.cabecera, (std::vector<std::string>{"# PLANTA_ID8401.dat",
                                                      "#Tiempo\t\tPosición\t\tVelocidad\t\tIntensidad\t\t"
                                                      "detector_derecha\t\tdetector_izquierda\t\tAlarma\t\t"
                                                      "Rozamiento\t\tVoltaje"}));
  revisa(datos);
  // From rest at 0 the cart covers its first centimetre in well over a second,
  // long after the recorder, started with it, took its first row.
  EXPECT_LT(std::fabs(inicial), 0.01);
  EXPECT_LE(pasados.size(), 1u) << "one record past the end, once";
  // 6 printed digits of the position.
  for (double x : pasados) EXPECT_LE(std::fabs(x), fin + paso_max + 1e-6);
}

TEST(ProgramasAbiertos, ElDepositoAbiertoEscribeSusDosArchivosYSoloSuCabeceraALaCola) {
  Puesto puesto({3601});
  Programa p(programa("sim_deposito_abierto"), puesto);
  ASSERT_TRUE(p.espera(indicador_general));
  inicia_todos(p);
  // The discretizer sends its header once and then only looks for a peer's: after a
  // second of its periods (tank records taken off connector 7601) the queue still
  // holds that one header.
  EXPECT_TRUE(espera_numero(p, 10, escrituras, 0, 50));
  const msqid_ds estado = estado_cola(puesto, 3601);
  EXPECT_EQ(estado.msg_qnum, 1u);
  EXPECT_EQ(estado.msg_cbytes, 36u);
  EXPECT_TRUE(hay_mensaje_de_tipo(puesto, 3601, 4601 + 10000));
  EXPECT_TRUE(sale(p, "PLANTA"));
  EXPECT_EQ(p.termina(), 0);
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
  EXPECT_EQ(p.errores(), "");

  const Datos deposito = lee_datos(puesto.ruta() + "/PLANTA_ID8601.dat");
  EXPECT_EQ(deposito.cabecera,
            (std::vector<std::string>{"# PLANTA_ID8601.dat", "#Tiempo\t\tAltura\t\tCaudal salida\t\tAlarma"}));
  const Datos entradas = lee_datos(puesto.ruta() + "/PLANTA_ID8602.dat");
  EXPECT_EQ(entradas.cabecera, (std::vector<std::string>{"# PLANTA_ID8602.dat",
                                                         "#Tiempo\t\tCaudal fuente\t\tCaudal fluctuación\t\t"
                                                         "Caudal total entrada\t\tks descarga"}));
  EXPECT_FALSE(entradas.filas.empty());
  // Each source's column from its first hand-over on: the constant inflow, and the
  // fluctuation and the discharge coefficient within their limits; 6 printed digits.
  const struct {
    const char* columna;
    double menor, mayor;
  } fuentes[] = {{"Caudal fuente", 0.044, 0.044}, {"Caudal fluctuación", -0.0001, 0.001}, {"ks descarga", 0.79, 0.81}};
  for (const auto& f : fuentes) {
    const int c = entradas.columna(f.columna);
    std::size_t i = 0;
    while (i < entradas.filas.size() && valor(entradas.filas[i], c) == 0.0) ++i;
    EXPECT_LT(i, entradas.filas.size()) << f.columna << ": never handed over";
    for (; i < entradas.filas.size(); ++i) {
      const double v = valor(entradas.filas[i], c);
      EXPECT_GE(v, f.menor - 5e-6 * std::fabs(f.menor)) << f.columna << " row " << i;
      EXPECT_LE(v, f.mayor + 5e-6 * std::fabs(f.mayor)) << f.columna << " row " << i;
    }
  }

  // Torricelli: outflow = c·a·sqrt(2g)·sqrt(level) with c from the source bounded by
  // 0.79 and 0.81; both columns are printed to 6 digits.
  const double k = static_cast<float>(0.01f * 4.427188724235731);
  const double menor = 0.79f * k * (1 - 1e-5), mayor = 0.81f * k * (1 + 1e-5);
  const int altura = deposito.columna("Altura"), salida = deposito.columna("Caudal salida");
  ASSERT_GT(deposito.filas.size(), 1u);
  for (std::size_t i = 1; i < deposito.filas.size(); ++i) {
    const double h = valor(deposito.filas[i], altura), q = valor(deposito.filas[i], salida);
    // A row may still show the tank's first record when nothing had taken it yet.
    if (h == valor(deposito.filas[0], altura) && q == valor(deposito.filas[0], salida)) continue;
    ASSERT_GT(h, 0.0) << "row " << i;
    const double razon = q / std::sqrt(h);
    EXPECT_GE(razon, menor) << "row " << i;
    EXPECT_LE(razon, mayor) << "row " << i;
  }
}

// The edited voltage shows where a user can see it: in the motor's alarm. A load
// torque held at 4000 spins the motor backwards, faster at -100 V, and the current
// stays below the limit of 20: it never passes 14 A on the way and settles at 11.9 A
// (i = (V - Ke w)/R with w = (Kt V - R T)/(R b + Kt Ke)). Turned to +100 V once the
// motor spins at -400 rad/s or faster, the current climbs within tens of
// milliseconds towards (100 + 0.3 * 400)/10 = 22 A or more and passes the limit.
TEST(ProgramasAbiertos, ElMotorAbiertoTomaSuVoltajeYSuDiscretizadorNoEncuentraPar) {
  Puesto puesto({3001});
  Programa p(programa("sim_motor_abierto"), puesto);
  ASSERT_TRUE(p.espera(indicador_general));
  inicia_todos(p);

  // Both values of the square wave at 4000, one change adopted at a time.
  p.responde("2\n", indicador_dispositivo);
  p.responde("1\n", indicador_pantalla);
  const std::pair<const char*, const char*> cambios[] = {{"4\n", "Introduzca nuevo valor superior -> "},
                                                         {"5\n", "Introduzca nuevo valor inferior -> "}};
  for (const auto& cambio : cambios) {
    p.responde(cambio.first, cambio.second);
    p.responde("4000\n", indicador_pantalla);
    // 9 is no option: it only shows the screen again, editable or not.
    EXPECT_TRUE(espera([&] { return p.responde("9\n", indicador_pantalla).find("5) Modificar") != std::string::npos; },
                       sondeo));
  }
  EXPECT_NE(p.salida().rfind("Valor superior:\t4000\n\t\tValor inferior:\t4000"), std::string::npos);
  vuelve_al_menu(p);

  abre_valor(p, 1);
  EXPECT_EQ(p.responde("150\n", "Introduzca nuevo valor constante -> "),
            "\n\nEl valor introducido ha de estar entre el valor máximo y mínimo"
            "\n\nIntroduzca nuevo valor constante -> ");
  EXPECT_NE(p.responde("-100\n", indicador_pantalla).find("\t\tValor:\t\t-100\n"), std::string::npos);
  vuelve_al_menu(p);
  // Five seconds of the motor's own periods, which fall behind under load.
  const double desde = refresca(p, 3).tiempo;
  EXPECT_TRUE(espera([&] { return refresca(p, 3).tiempo >= desde + 5; }, sondeo));
  EXPECT_EQ(estados(p.salida(), "Motor"), "SI SI NO NO");

  abre_valor(p, 1);
  EXPECT_NE(p.responde("100\n", indicador_pantalla).find("\t\tValor:\t\t100\n"), std::string::npos);
  vuelve_al_menu(p);
  EXPECT_TRUE(espera([&] { return refresca(p, 3).estados == "SI SI NO SI"; }, sondeo));

  const std::string discretizador = "Codigo de retorno del Bus:\t\t-5\nEscribe a dispositivo:\t\tNO\n"
                                    "Condición de alarma:\t\tNO";
  EXPECT_TRUE(espera_texto(p, 7, discretizador));
  EXPECT_EQ(estados(p.salida(), "Discretizador motor"), "SI SI NO NO");
  EXPECT_TRUE(sale(p, "PLANTA"));
  EXPECT_EQ(p.termina(), 0);
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
  EXPECT_EQ(p.errores(), "");
}

// The recording connector: its probes, its mailbox copies, and that sampling them
// leaves the link between its two ends exactly as a plain connector would.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/extremo.h"
#include "core/conector.h"
#include "recorder/grabador.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// None of the recorders in these tests is started. The test thread calls recoleccion itself, so it
// decides when the copies are refreshed and can check them between steps.
const tipo_proceso planta_k = tipo_proceso(1);

// Copies the bytes out instead of dereferencing a cast pointer, because a probe may sit at an
// offset that is not aligned for T, such as a float at byte 1.
template <class T>
T valor_en(const unsigned char* direccion) {
  T valor;
  std::memcpy(&valor, direccion, sizeof valor);
  return valor;
}

// ------------------------------------------------------------------ probes

struct CasoSonda {
  // False reads the copy of what the first end sends, true the copy of what comes back to it.
  bool io;
  unsigned pos;
  // Kept as an int so that the table can also hold numbers that name no type, such as 7.
  int tipo;
  // 0 when accepted, -1 when there is no copy in that direction, -2 when the value would run past
  // the end of the copy.
  int esperado;
};

TEST(RecorderConectorRec, CreaSondaSegunLaCopiaYSuLongitud) {
  Grabador grabador(10, 1, planta_k, false, 0);
  Conector_rec rec(30, &grabador);
  EXPECT_EQ(rec.crea_sonda(false, 0, dato_char, ""), -1) << "no end yet";
  EXPECT_EQ(rec.crea_sonda(true, 0, dato_char, ""), -1) << "no end yet";

  // 16 bytes from the first end, 4 back to it.
  Extremo a(1, 16, 4), b(-1, 4, 16);
  ASSERT_EQ(a.conectar(&rec, 1), 0);
  ASSERT_EQ(b.conectar(&rec, 1), 0);
  // A float at 12 ends at byte 16 and fits, while one at 13 would end at 17. Type 7 has size 0, so
  // it is accepted even at 16, but not at 17. The two huge positions wrap in 32 bits: 0xFFFFFFFC +
  // 4 is 0, so a plain pos + size test would let them through. Backwards there are only 4 bytes,
  // enough for an int but not for a double.
  const CasoSonda casos[] = {
      {false, 12, dato_float, 0},  {false, 15, dato_bool, 0},   {false, 13, dato_float, -2},
      {false, 8, dato_double, 0},  {false, 9, dato_double, -2}, {false, 15, dato_char, 0},
      {false, 16, dato_char, -2},  {false, 16, 7, 0},           {false, 17, 7, -2},
      {false, 0xFFFFFFFFu, dato_bool, -2},                      {false, 0xFFFFFFFCu, dato_float, -2},
      {true, 0, dato_int, 0},      {true, 1, dato_int, -2},     {true, 0, dato_double, -2},
  };
  unsigned aceptadas = 0;
  for (const CasoSonda& c : casos) {
    EXPECT_EQ(rec.crea_sonda(c.io, c.pos, tipo_datos_rec(c.tipo), "x"), c.esperado)
        << "io " << c.io << " pos " << c.pos << " tipo " << c.tipo;
    if (c.esperado == 0) ++aceptadas;
  }
  // Only accepted probes may appear in the list; a refused call must leave no entry behind.
  const std::vector<plantilla_datos_rec> sondas = rec.obtener_datos();
  ASSERT_EQ(sondas.size(), aceptadas);
  for (const plantilla_datos_rec& s : sondas) {
    EXPECT_EQ(s.id, 30) << "the connector's id, whichever end the probe reads";
    EXPECT_EQ(s.origen, &rec);
  }
}

TEST(RecorderConectorRec, UnaFuenteSoloTieneCopiaHaciaDelante) {
  Grabador grabador(10, 1, planta_k, false, 0);
  Conector_rec rec(30, &grabador);
  Extremo a = fuente(), b = sumidero();
  ASSERT_EQ(a.conectar(&rec, 1), 0);
  ASSERT_EQ(b.conectar(&rec, 1), 0);
  // Nothing travels back from a source, so the answer is -1 for a missing copy, not -2 for a bad
  // position.
  EXPECT_EQ(rec.crea_sonda(true, 0, dato_float, ""), -1);
  EXPECT_EQ(rec.crea_sonda(false, 0, dato_float, ""), 0);
}

// A first end the connector refuses reaches it only by a direct call (conectar
// refuses such a port itself), a second one through conectar, which adds 3 to the
// code. Each refusal answers the plain connector's code and makes no copies.
TEST(RecorderConectorRec, UnRegistroRechazadoNoHaceCopias) {
  Grabador grabador(10, 1, planta_k, false, 0);
  Conector_rec rec(30, &grabador);
  Extremo sin_tipo(0, 4, 0), a = fuente();
  EXPECT_NE(sin_tipo.conectar(&rec, 1), 0);
  unsigned char bytes[4] = {};
  // Each row spoils one argument and keeps the others valid: the null device, the esid of 0, the
  // zero input length.
  const struct {
    Conectable* dispositivo;
    int esid;
    unsigned lentrada, lsalida;
  } primeros[] = {{nullptr, 2, 4, 0}, {&a, 0, 4, 0}, {&a, 2, 0, 0}};
  for (const auto& c : primeros) {
    EXPECT_EQ(rec.registrar(c.dispositivo, c.esid, bytes, bytes, c.lentrada, c.lsalida), 1) << "esid " << c.esid;
    EXPECT_EQ(rec.crea_sonda(false, 0, dato_char, ""), -1) << "esid " << c.esid;
    EXPECT_EQ(rec.crea_sonda(true, 0, dato_char, ""), -1) << "esid " << c.esid;
  }
  // The refused calls must not have taken the first end's place, so a valid end still connects
  // here and its copy accepts a probe.
  ASSERT_EQ(a.conectar(&rec, 1), 0);
  EXPECT_EQ(rec.crea_sonda(false, 0, dato_float, ""), 0);

  // One wrong property each: the first expects 8 bytes, the second has a positive identifier like
  // the end already connected. The second still gets its own code, so the first refusal left the
  // place free.
  Extremo otro_largo(-2, 0, 8), mismo_signo(2, 0, 4);
  CaptureStderr();
  EXPECT_EQ(otro_largo.conectar(&rec, 1), 4 + 3);
  EXPECT_EQ(mismo_signo.conectar(&rec, 1), 5 + 3);
  EXPECT_EQ(GetCapturedStderr(),
            "ERROR: Al registrar conector. Codigo de error = 4\n"
            "ERROR: Al registrar conector. Codigo de error = 5\n");
}

// ------------------------------------------------------- what a probe reads

TEST(RecorderConectorRec, LasSondasLeenCerosYLuegoLoUltimoEntregado) {
  Grabador grabador(10, 1, planta_k, false, 0);
  Conector_rec rec(30, &grabador);
  Extremo a(1, 8, 4), b(-1, 4, 8);
  ASSERT_EQ(a.conectar(&rec, 1), 0);
  ASSERT_EQ(b.conectar(&rec, 1), 0);
  ASSERT_EQ(rec.crea_sonda(false, 1, dato_float, "ida"), 0);  // unaligned on purpose
  ASSERT_EQ(rec.crea_sonda(true, 0, dato_int, "vuelta"), 0);
  const std::vector<plantilla_datos_rec> s = rec.obtener_datos();
  auto ida = [&] { return valor_en<float>(s[0].direccion); };
  auto vuelta = [&] { return valor_en<int>(s[1].direccion); };

  // Both ends have data prepared but neither has called actualiza. The 0x7F bytes would read as a
  // huge float if the copy were taken from the device's buffer instead of the mailbox.
  std::memset(a.sale.data(), 0x7F, 8);
  b.ofrece(-9);
  rec.recoleccion();
  EXPECT_EQ(ida(), 0.0f) << "before any hand-over";
  EXPECT_EQ(vuelta(), 0);

  float uno = 1.5f;
  // Offset 1 matches the position of the "ida" probe.
  std::memcpy(a.sale.data() + 1, &uno, 4);
  a.actualiza();
  EXPECT_EQ(ida(), 0.0f) << "the copy changes only when the recorder refreshes it";
  rec.recoleccion();
  EXPECT_EQ(ida(), 1.5f);
  EXPECT_EQ(vuelta(), 0);

  b.actualiza();  // reads 1.5 and hands -9 over
  float dos = 2.5f;
  // 2.5 is only in the writer's own buffer until a.actualiza below, so the next refresh must still
  // find 1.5.
  std::memcpy(a.sale.data() + 1, &dos, 4);
  rec.recoleccion();
  EXPECT_EQ(ida(), 1.5f) << "a mailbox keeps its bytes once read";
  EXPECT_EQ(vuelta(), -9);
  a.actualiza();
  rec.recoleccion();
  EXPECT_EQ(ida(), 2.5f);
}

// The same steps over a plain connector and a recording one, the recording one
// refreshed after every step: the ends see the same results and the same bytes,
// and both screens read the same.
TEST(RecorderConectorRec, MuestrearNoCambiaElIntercambio) {
  Grabador grabador(10, 1, planta_k, false, 0);
  // Same id as the recording connector, so that the two screens can be compared as text at the
  // end.
  Conector plano(30);
  Conector_rec rec(30, &grabador);
  Extremo pa(1, 8, 4), pb(-1, 4, 8), ra(1, 8, 4), rb(-1, 4, 8);
  ASSERT_EQ(pa.conectar(&plano, 1), 0);
  ASSERT_EQ(pb.conectar(&plano, 1), 0);
  ASSERT_EQ(ra.conectar(&rec, 1), 0);
  ASSERT_EQ(rb.conectar(&rec, 1), 0);
  ASSERT_EQ(rec.crea_sonda(false, 0, dato_double, ""), 0);
  ASSERT_EQ(rec.crea_sonda(true, 0, dato_int, ""), 0);

  // Doubled letters let one end act twice running, so it meets its own unread record or finds
  // nothing new to read; strict alternation would miss both.
  const std::string pasos = "aabab-bbaa+ababbbaaa";  // '-' makes b read-only, '+' writable
  for (std::size_t i = 0; i < pasos.size(); ++i) {
    const char paso = pasos[i];
    if (paso == '-' || paso == '+') {
      // Both links change mode together, otherwise the comparison after the next step would mean
      // nothing.
      pb.modificar_solo_lectura(1, paso == '-');
      rb.modificar_solo_lectura(1, paso == '-');
      continue;
    }
    Extremo& p = paso == 'a' ? pa : pb;
    Extremo& r = paso == 'a' ? ra : rb;
    p.ofrece(static_cast<double>(i));
    r.ofrece(static_cast<double>(i));
    p.actualiza();
    r.actualiza();
    rec.recoleccion();
    // Only the end that acted is compared: the error code of its last exchange and the bytes it
    // has received so far.
    EXPECT_EQ(r.obtiene_err_reciente(), p.obtiene_err_reciente()) << "step " << i;
    EXPECT_EQ(r.entra, p.entra) << "step " << i;
  }
  CaptureStdout();
  plano.propiedades();
  plano.propiedades_base();
  const std::string de_plano = GetCapturedStdout();
  CaptureStdout();
  rec.propiedades();
  rec.propiedades_base();
  EXPECT_EQ(GetCapturedStdout(), de_plano);
}

// Two ends exchanging on their own threads while a third refreshes the copies: a
// copy always holds one whole hand-over. Every record is one byte value repeated.
TEST(RecorderConectorRec, UnaCopiaNuncaMezclaDosEntregas) {
  constexpr unsigned largo = 16;
  Grabador grabador(10, 1, planta_k, false, 0);
  Conector_rec rec(30, &grabador);
  Extremo a(1, largo, largo), b(-1, largo, largo);
  ASSERT_EQ(a.conectar(&rec, 1), 0);
  ASSERT_EQ(b.conectar(&rec, 1), 0);
  // The probes are single chars at position 0, but the checks below read all 16 bytes from that
  // address, relying on the copy being contiguous.
  ASSERT_EQ(rec.crea_sonda(false, 0, dato_char, ""), 0);
  ASSERT_EQ(rec.crea_sonda(true, 0, dato_char, ""), 0);
  const std::vector<plantilla_datos_rec> s = rec.obtener_datos();

  // True when all the bytes are equal, which also holds for a copy still full of zeros before the
  // first hand-over.
  auto entero = [](const unsigned char* p) {
    for (unsigned i = 1; i < largo; ++i)
      if (p[i] != p[0]) return false;
    return true;
  };
  std::atomic<int> activos{2};
  std::atomic<bool> rotos_extremos{false};
  auto extremo = [&](Extremo& e, unsigned semilla) {
    for (unsigned n = 0; n < 20000; ++n) {
      // Values run from 1 to 251 and then start again: with seed 0, n = 250 gives 251 and n = 251
      // gives 1. Consecutive records of an end always differ, so a mixture of two shows up as
      // unequal bytes.
      std::memset(e.sale.data(), static_cast<int>((n + semilla) % 251 + 1), largo);
      e.actualiza();
      // The threads only raise a flag; the expectations are checked on the test thread after the
      // joins.
      if (!entero(e.entra.data())) rotos_extremos.store(true);
    }
    activos.fetch_sub(1);
  };
  std::thread ha(extremo, std::ref(a), 0u), hb(extremo, std::ref(b), 100u);
  unsigned muestras = 0, rotas = 0;
  while (activos.load() > 0) {
    rec.recoleccion();
    ++muestras;
    // The addresses were taken once, before the threads began, and recoleccion refreshes the bytes
    // behind them. Reading here needs no lock because this same thread is the one that refreshes.
    if (!entero(s[0].direccion) || !entero(s[1].direccion)) ++rotas;
  }
  ha.join();
  hb.join();
  EXPECT_GT(muestras, 0u);
  EXPECT_EQ(rotas, 0u);
  EXPECT_FALSE(rotos_extremos.load());
}

// -------------------------------------------------------- its recorder

TEST(RecorderConectorRec, SeRegistraConSuGrabadorOLevantaSuAlarma) {
  Grabador grabador(10, 1, planta_k, false, 0);
  Conector_rec con_grabador(30, &grabador);
  Conector_rec sin_grabador(31, nullptr);
  EXPECT_FALSE(con_grabador.obtiene_alarma());
  EXPECT_TRUE(sin_grabador.obtiene_alarma());
  EXPECT_EQ(grabador.registrar(&con_grabador), -2) << "registered by its constructor";
  EXPECT_EQ(grabador.registrar(nullptr), -1);
  // The constructor had no recorder to register with, so this first registration by hand is new
  // and answers 0, unlike the repeated one above.
  EXPECT_EQ(grabador.registrar(&sin_grabador), 0);
  EXPECT_FALSE(con_grabador.obtiene_ejecutable());

  // Without a recorder it still links its ends and accepts probes.
  Extremo a = fuente(), b = sumidero();
  ASSERT_EQ(a.conectar(&sin_grabador, 1), 0);
  ASSERT_EQ(b.conectar(&sin_grabador, 1), 0);
  EXPECT_EQ(sin_grabador.crea_sonda(false, 0, dato_float, ""), 0);
  a.ofrece(4.0f);
  a.actualiza();
  b.actualiza();
  EXPECT_EQ(b.recibido<float>(), 4.0f);
}

TEST(RecorderConectorRec, TamanosDeCadaTipo) {
  // Indexed by type number, in the order float, double, int, char, bool.
  const int tamanos[] = {4, 8, 4, 1, 1};
  for (int t = 0; t < 5; ++t) EXPECT_EQ(Conector_rec::obtiene_sizeof(tipo_datos_rec(t)), tamanos[t]) << t;
  // Size 0 marks an unknown type on either side of the range, which is why crea_sonda accepts type
  // 7 right at the end of a copy.
  EXPECT_EQ(Conector_rec::obtiene_sizeof(tipo_datos_rec(5)), 0);
  EXPECT_EQ(Conector_rec::obtiene_sizeof(tipo_datos_rec(-1)), 0);
}

}  // namespace

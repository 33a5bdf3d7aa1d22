// Charts of a unit's page, drawn from the numbers the page carries (no inline scripts: the
// service's Content-Security-Policy forbids them).
(function () {
  'use strict';
  var holder = document.getElementById('charts');
  if (!holder || typeof Chart === 'undefined') {
    return;
  }
  var stats = JSON.parse(holder.dataset.stats);
  var listBase = holder.dataset.listBase;
  var unitParam = holder.dataset.unitParam;
  var unitParam = holder.dataset.unitParam;
  var months = ['янв', 'фев', 'мар', 'апр', 'май', 'июн', 'июл', 'авг', 'сен', 'окт', 'ноя', 'дек'];

  function go(url) { window.location.href = url; }
  function query(params) {
    var parts = [];
    Object.keys(params).forEach(function (k) {
      parts.push(encodeURIComponent(k) + '=' + encodeURIComponent(params[k]));
    });
    return unitParam + (parts.length ? '&' + parts.join('&') : '');
  }
  function chart(id, config, onBar) {
    var canvas = document.getElementById(id);
    config.options = config.options || {};
    config.options.responsive = true;
    config.options.maintainAspectRatio = false;
    config.options.animation = false;
    if (onBar) {
      config.options.onClick = function (event, elements) {
        if (elements.length) {
          onBar(elements[0].index, elements[0].datasetIndex);
        }
      };
      config.options.onHover = function (event, elements) {
        event.native.target.style.cursor = elements.length ? 'pointer' : 'default';
      };
    }
    var made = new Chart(canvas, config);
    canvas.dataset.ready = '1';
    return made;
  }

  chart('chart-months', {
    type: 'bar',
    data: {
      labels: stats.Months.map(function (m) {
        var p = m.Month.split('-');
        return months[parseInt(p[1], 10) - 1] + ' ' + p[0].slice(2);
      }),
      datasets: [
        { label: 'Выявлено', data: stats.Months.map(function (m) { return m.Found; }), backgroundColor: '#5b9bd5' },
        { label: 'Устранено', data: stats.Months.map(function (m) { return m.Eliminated; }), backgroundColor: '#70ad47' },
        { label: 'Просрочено на конец месяца', type: 'line', data: stats.Months.map(function (m) { return m.OverdueAtEnd; }), borderColor: '#c83c2c', backgroundColor: '#c83c2c' }
      ]
    }
  });

  var people = stats.Responsible;
  chart('chart-people', {
    type: 'bar',
    data: {
      labels: people.map(function (p) { return p.Name; }),
      datasets: [
        { label: 'В срок', data: people.map(function (p) { return p.InTime; }), backgroundColor: '#70ad47' },
        { label: 'С опозданием', data: people.map(function (p) { return p.Late; }), backgroundColor: '#ffc000' },
        { label: 'Не устранено', data: people.map(function (p) { return p.NotEliminated; }), backgroundColor: '#5b9bd5' },
        { label: 'Просрочено', data: people.map(function (p) { return p.Overdue; }), backgroundColor: '#c83c2c' }
      ]
    },
    options: { indexAxis: 'y', scales: { x: { stacked: true }, y: { stacked: true } } }
  }, function (index, dataset) {
    // Only the late and the overdue entries have a list of their own.
    var list = [null, 'late', null, 'overdue'][dataset];
    if (list) {
      go(listBase + list + query({ person: people[index].Name }));
    }
  });

  var places = stats.RepeatedPlaces;
  chart('chart-places', {
    type: 'bar',
    data: {
      labels: places.map(function (p) { return p.Station + ', ' + p.Place; }),
      datasets: [{ label: 'Повторов', data: places.map(function (p) { return p.Repeats; }), backgroundColor: '#ed7d31' }]
    },
    options: { indexAxis: 'y' }
  }, function (index) {
    go(listBase + 'repeats' + query({ station: places[index].Station }));
  });

  var bands = ['1-3', '4-7', '8-30', '31-90', '91+'];
  chart('chart-ages', {
    type: 'bar',
    data: {
      labels: bands.map(function (b) { return b + ' дн.'; }),
      datasets: [{ label: 'Просрочено', data: bands.map(function (b) { return stats.OverdueAges[b]; }), backgroundColor: '#c83c2c' }]
    }
  }, function () {
    go(listBase + 'overdue' + query({}));
  });
})();
